// An Alcohol image (.mds descriptor, .mdf sectors) as an image layout. The descriptor is
// little-endian binary: a header of 88 bytes, a block per session, and per session a block of
// 80 bytes for each of its TOC entries (points 0xA0..0xA2, then the tracks), each track with a
// block of its pregap and length and a footer naming its data file ("*.mdf": the .mdf of the
// descriptor's own name). The data file holds each track from its index 1 on; the pregaps of
// later tracks are not stored and read as empty sectors. The whole descriptor is read into
// memory and every offset in it is checked before it is followed.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/cdrom/image_layout.h"

namespace plat {
namespace {

constexpr std::uint64_t kMaxDescriptor = 4 * 1024 * 1024;
constexpr std::size_t kHeaderBytes = 88, kSessionBytes = 24, kTrackBytes = 80, kFooterBytes = 16;
constexpr std::uint8_t kSubchannelInterleaved = 0x08;

class Bytes {
public:
    explicit Bytes(const std::vector<std::uint8_t>& data) : d_(data) {}
    bool has(std::uint64_t offset, std::uint64_t size) const { return offset <= d_.size() && size <= d_.size() - offset; }
    std::uint8_t u8(std::uint64_t o) const { return d_[o]; }
    std::uint16_t u16(std::uint64_t o) const { return static_cast<std::uint16_t>(d_[o] | (d_[o + 1] << 8)); }
    std::uint32_t u32(std::uint64_t o) const {
        return static_cast<std::uint32_t>(d_[o]) | (static_cast<std::uint32_t>(d_[o + 1]) << 8) |
               (static_cast<std::uint32_t>(d_[o + 2]) << 16) | (static_cast<std::uint32_t>(d_[o + 3]) << 24);
    }
    std::uint64_t u64(std::uint64_t o) const { return u32(o) | (static_cast<std::uint64_t>(u32(o + 4)) << 32); }
    std::size_t size() const { return d_.size(); }

private:
    const std::vector<std::uint8_t>& d_;
};

// The file name of a footer: 8-bit, or UTF-16 (little-endian) when `wide`; ends at a NUL.
std::string footer_name(const Bytes& b, std::uint64_t at, bool wide) {
    std::string out;
    if (!wide) {
        for (; at < b.size() && b.u8(at) != 0 && out.size() < 1024; ++at) out += static_cast<char>(b.u8(at));
        return out;
    }
    for (; b.has(at, 2) && b.u16(at) != 0 && out.size() < 1024; at += 2) {
        const std::uint32_t c = b.u16(at);  // surrogate pairs are left as they are: a name of a data file, not of a song
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The form of a track's sectors in the data file: Alcohol's mode byte (its low four bits; the
// high ones vary between writers) and the bytes of each sector without subchannel data.
bool form_of(std::uint8_t mode, std::uint32_t bytes, SectorForm& form) {
    const std::uint8_t m = mode & 0x0F;
    const bool audio = m == 0x01 || m == 0x09;
    if (bytes == kRawSectorBytes) {
        form = audio ? SectorForm::audio : SectorForm::raw;
        return m != 0x06 && m != 0x0E;
    }
    if (audio) return false;
    if (bytes == kForm1DataBytes) {
        if (m == 0x02 || m == 0x0A) form = SectorForm::mode1_2048;
        else if (m == 0x04 || m == 0x0C) form = SectorForm::mode2_form1_2048;
        else return false;
        return true;
    }
    if (bytes == 2336 && m != 0x02 && m != 0x0A && m != 0x06 && m != 0x0E) {
        form = SectorForm::mode2_2336;
        return true;
    }
    return false;
}

struct MdsTrack {
    int number = 0;
    SectorForm form = SectorForm::raw;
    std::uint8_t control = 0;
    std::uint32_t stride = 0;
    std::int64_t start = 0, pregap = 0, length = 0;
    std::uint64_t offset = 0;
    int file = 0;
};

}  // namespace

bool read_mds_layout(const std::string& mds_path, ImageLayout& layout, std::string& error) {
    std::uint64_t bytes = 0;
    std::string why;
    std::vector<std::uint8_t> data;
    {
        const FileHandle fd = open_image_file(mds_path, bytes, why);
        if (fd.get() < 0) {
            error = "the descriptor " + why;
            return false;
        }
        if (bytes > kMaxDescriptor) {
            error = "bad Alcohol descriptor: larger than 4 MiB, which no CD's descriptor is";
            return false;
        }
        data.resize(static_cast<std::size_t>(bytes));
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = ::pread(fd.get(), data.data() + done, data.size() - done, static_cast<off_t>(done));
            if (got <= 0) {
                error = "the descriptor cannot be read";
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    auto fail = [&](const std::string& reason) {
        error = "bad Alcohol descriptor: " + reason;
        return false;
    };
    const Bytes b(data);
    if (!b.has(0, kHeaderBytes) || std::memcmp(data.data(), "MEDIA DESCRIPTOR", 16) != 0)
        return fail("it does not start with MEDIA DESCRIPTOR: this is not an .mds file");
    if (b.u8(16) != 1)
        return fail("version " + std::to_string(b.u8(16)) + "." + std::to_string(b.u8(17)) +
                    " of the form, which is not supported (only 1.x)");
    const std::uint16_t medium = b.u16(18);
    if (medium >= 0x10) return fail("the image of a DVD, not of a CD");
    if (medium > 2) return fail("the image of a medium that is no CD");
    const std::uint16_t sessions = b.u16(20);
    if (sessions == 0) return fail("no session");
    if (sessions > 1) return fail("the disc has " + std::to_string(sessions) + " sessions (only one is supported)");
    const std::uint32_t session_at = b.u32(80);
    if (!b.has(session_at, kSessionBytes)) return fail("its session block lies outside the file");
    const unsigned entries = b.u8(session_at + 10);
    const std::uint32_t tracks_at = b.u32(session_at + 20);
    if (!b.has(tracks_at, static_cast<std::uint64_t>(entries) * kTrackBytes))
        return fail("its track blocks lie outside the file");

    std::map<int, MdsTrack> tracks;
    std::vector<std::string> names;  // the data files, as the footers name them
    for (unsigned k = 0; k < entries; ++k) {
        const std::uint64_t e = tracks_at + static_cast<std::uint64_t>(k) * kTrackBytes;
        const int point = b.u8(e + 4);
        if (point < 1 || point > 99) continue;  // 0xA0..0xA2: the first and last track and the lead-out
        const std::string which = "track " + std::to_string(point);
        MdsTrack t;
        t.number = point;
        t.control = static_cast<std::uint8_t>((b.u8(e + 2) & 0x0F) << 4);
        const std::uint8_t subchannel = b.u8(e + 1);
        const std::uint32_t sector_size = b.u16(e + 16);
        std::uint32_t sector_bytes = sector_size;
        if (subchannel == kSubchannelInterleaved) {
            if (sector_size < 96) return fail(which + " has sectors too small for their subchannel data");
            sector_bytes -= 96;
        } else if (subchannel != 0) {
            return fail(which + " keeps subchannel data in a form that is not supported");
        }
        if (!form_of(b.u8(e), sector_bytes, t.form))
            return fail(which + " has sectors of " + std::to_string(sector_bytes) +
                        " bytes in a mode that is not supported");
        if (t.form == SectorForm::audio) t.control &= static_cast<std::uint8_t>(~kControlData);
        else t.control |= kControlData;
        t.stride = sector_size;
        t.start = b.u32(e + 36);
        t.offset = b.u64(e + 40);
        const std::uint32_t files = b.u32(e + 48);
        const std::uint32_t footer_at = b.u32(e + 52);
        const std::uint32_t extra_at = b.u32(e + 12);
        if (extra_at == 0 || !b.has(extra_at, 8)) return fail(which + " has no length (its extra block is missing)");
        t.pregap = b.u32(extra_at);
        t.length = b.u32(extra_at + 4);
        if (t.length <= 0) return fail(which + " has no sectors");
        if (files != 1) return fail(which + (files == 0 ? " names no data file" : " is split over several files, which is not supported"));
        if (!b.has(footer_at, kFooterBytes)) return fail(which + " names its data file outside the descriptor");
        const std::uint32_t name_at = b.u32(footer_at);
        if (name_at >= b.size()) return fail(which + " names its data file outside the descriptor");
        const std::string name = footer_name(b, name_at, b.u32(footer_at + 4) != 0);
        if (name.empty()) return fail(which + " names an empty data file");
        const auto known = std::find(names.begin(), names.end(), name);
        t.file = static_cast<int>(known - names.begin());
        if (known == names.end()) names.push_back(name);
        if (!tracks.emplace(point, t).second) return fail(which + " is listed twice");
    }
    if (tracks.empty()) return fail("no track");

    layout = ImageLayout{};
    layout.name = mds_path;
    for (const std::string& name : names) {
        // "*.mdf": the descriptor's own name with that extension; otherwise a file beside it.
        std::string path;
        if (name.rfind("*.", 0) == 0) path = file_of_same_name(mds_path, name.substr(1));
        else path = beside(mds_path, name.substr(name.find_last_of("\\/") + 1));
        layout.files.push_back({path, path.substr(path.find_last_of('/') + 1)});
    }
    std::int64_t lsn = 0;
    int expected = 1;
    for (const auto& [number, t] : tracks) {
        const std::string which = "track " + std::to_string(number);
        if (number != expected) return fail("the tracks are not numbered 1, 2, 3, ... (" + which + " follows " +
                                            std::to_string(expected - 1) + ")");
        ++expected;
        if (t.start < lsn) return fail(which + " starts inside the track before it");
        if (t.start + t.length > 0x7FFFFFFF / 2) return fail("more sectors than a disc can hold");
        // The pregap (and any sectors no track holds) is not in the data file.
        if (t.start > lsn)
            layout.extents.push_back({static_cast<std::int32_t>(lsn), static_cast<std::int32_t>(t.start - lsn), -1, 0,
                                      t.form == SectorForm::audio ? SectorForm::zero_audio : SectorForm::zero_data});
        ImageExtent stored{static_cast<std::int32_t>(t.start), static_cast<std::int32_t>(t.length), t.file, t.offset, t.form};
        stored.stride = t.stride;
        layout.extents.push_back(stored);
        TrackInfo info;
        info.number = number;
        info.control = t.control;
        info.start_lsn = static_cast<std::int32_t>(t.start);
        layout.tracks.push_back(info);
        lsn = t.start + t.length;
    }
    for (std::size_t k = 0; k < layout.tracks.size(); ++k) {
        const std::int32_t next = k + 1 < layout.tracks.size() ? layout.tracks[k + 1].start_lsn : static_cast<std::int32_t>(lsn);
        layout.tracks[k].length_sectors = next - layout.tracks[k].start_lsn;
    }
    return true;  // the data files are checked as they are opened
}

}  // namespace plat
