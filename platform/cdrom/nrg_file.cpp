// A Nero image (.nrg, the NERO and NER5 footers) as an image layout. The chunk area is read
// into memory once and every length in it is checked against what is there, so a damaged
// image is refused with a reason and never read outside its chunks or its file.
#include <unistd.h>

#include <cstring>

#include "platform/cdrom/image_layout.h"

namespace plat {
namespace {

// Bounds the memory taken for the chunks, whose size follows from an offset in the file.
constexpr std::uint64_t kMaxChunkArea = 1024 * 1024;

// Numbers in the image are big-endian; these readers check no bounds, so the caller must know the
// bytes are there.
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
std::uint64_t be64(const std::uint8_t* p) { return (static_cast<std::uint64_t>(be32(p)) << 32) | be32(p + 4); }

// pread may return fewer bytes than asked, so it is repeated until `size` is reached. The end of
// the file or an error before that is a failure, and `out` is then only partly filled.
bool read_exact(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The sector forms of the track modes Nero writes.
bool form_of(std::uint16_t mode, std::uint16_t sector_size, SectorForm& form) {
    switch (mode) {
        case 0x00: form = SectorForm::mode1_2048; break;
        case 0x02: form = SectorForm::mode2_form1_2048; break;
        case 0x03: form = SectorForm::mode2_2336; break;
        case 0x05:
        case 0x06: form = SectorForm::raw; break;
        case 0x07: form = SectorForm::audio; break;
        default: return false;
    }
    // The mode alone does not decide: the sector size given must be that of the form, or the
    // offsets would be divided by the wrong unit. `form` may have been set even when this returns
    // false.
    return stored_bytes(form) == sector_size;
}

// One entry of a track table, before it is placed on the disc. Its position in the vector is its
// track number less one; `end` is the offset just after its last byte.
struct NrgTrack {
    SectorForm form = SectorForm::raw;
    std::uint64_t index0 = 0, index1 = 0, end = 0;  // byte offsets in the image
    std::uint8_t control = 0;
    bool control_known = false;
    // Negative for a track of a DAOX or DAOI table, which is then placed directly after the one
    // before it.
    std::int64_t tao_lsn = -1;  // track-at-once: where the track starts on the disc
};

}  // namespace

bool read_nrg_layout(const std::string& nrg_path, ImageLayout& layout, std::string& error) {
    std::uint64_t bytes = 0;
    std::string why;
    const FileHandle file = open_image_file(nrg_path, bytes, why);
    const int fd = file.get();
    if (fd < 0) {
        error = "the image " + why;
        return false;
    }
    // Sets the error and yields false, so each check can refuse the image in one return statement.
    auto fail = [&](const std::string& reason) {
        error = "bad Nero image: " + reason;
        return false;
    };
    if (bytes < 12) return fail("too short for a Nero image");
    std::uint8_t foot[12];
    if (!read_exact(fd, bytes - 12, foot, sizeof foot)) return fail("the footer cannot be read");
    std::uint64_t chunks = 0;
    std::uint64_t footer_at = 0;
    // The NER5 footer is 12 bytes, a name and a 64-bit offset; the NERO footer is 8, with a 32-bit
    // offset, so its name lies 4 bytes into the 12 read. `footer_at` is where the chunk area ends.
    if (std::memcmp(foot, "NER5", 4) == 0) {
        chunks = be64(foot + 4);
        footer_at = bytes - 12;
    } else if (std::memcmp(foot + 4, "NERO", 4) == 0) {
        chunks = be32(foot + 8);
        footer_at = bytes - 8;
    } else {
        return fail("no NER5 or NERO footer at the end of the file");
    }
    // Must come before the subtraction below, which would wrap around for an offset past the
    // footer.
    if (chunks >= footer_at) return fail("the chunk offset points past the end of the file");
    if (footer_at - chunks > kMaxChunkArea) return fail("the chunk area is larger than 1 MiB");
    std::vector<std::uint8_t> area(static_cast<std::size_t>(footer_at - chunks));
    if (!read_exact(fd, chunks, area.data(), area.size())) return fail("the chunks cannot be read");

    std::vector<NrgTrack> tracks;
    std::vector<std::pair<int, std::uint8_t>> controls;  // track number, control bits
    bool have_dao = false, have_tao = false, ended = false;
    std::size_t at = 0;
    // Each chunk is a 4-byte name, a 4-byte size and that many bytes. `at` never passes the end of
    // the area, because the size is checked against what remains before it is added; so the
    // subtractions here cannot wrap. Chunks of other names are stepped over.
    while (!ended) {
        if (area.size() - at < 8) return fail("the chunk list ends without END!");
        const std::uint8_t* c = area.data() + at;
        const std::string id(reinterpret_cast<const char*>(c), 4);
        const std::uint32_t size = be32(c + 4);
        if (size > area.size() - at - 8) return fail("the " + printable(id) + " chunk is longer than the chunk area");
        const std::uint8_t* d = c + 8;
        at += 8 + size;
        if (id == "END!") {
            ended = true;
        } else if (id == "DAOX" || id == "DAOI") {
            // Only one table of either kind is taken, since the entries of a second would be
            // appended as further tracks.
            if (have_dao || have_tao) return fail("more than one track table (several sessions are not supported)");
            have_dao = true;
            const bool x = id == "DAOX";
            // An entry has 18 bytes before its three offsets, which take 8 bytes each in DAOX (18
            // + 24 = 42) and 4 each in DAOI (18 + 12 = 30).
            const std::size_t entry = x ? 42 : 30;
            if (size < 22) return fail("the " + id + " chunk is too short");
            const int first = d[20], last = d[21];
            if (first < 1 || last > 99 || last < first) return fail("bad track numbers in " + id);
            const std::size_t count = static_cast<std::size_t>(last - first + 1);
            // The entries follow 22 bytes of header. Two DAOX tracks need 22 + 2 * 42 = 106 bytes;
            // with 105 the division gives 1 and the image is refused.
            if ((size - 22) / entry < count) return fail("the " + id + " chunk is shorter than its tracks");
            // The code below takes entry k for track k + 1, which holds only if the table starts
            // at 1.
            if (first != 1) return fail("the first track is not track 1");
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint8_t* e = d + 22 + k * entry;
                NrgTrack t;
                const std::uint16_t sector_size = be16(e + 12);
                // The mode is one byte; Nero leaves the byte after it 0.
                const std::uint8_t mode = e[14];
                if (!form_of(mode, sector_size, t.form))
                    return fail("track " + std::to_string(k + 1) + " is stored in a way the player cannot read (" +
                                std::to_string(sector_size) + "-byte sectors of a kind it does not know)");
                t.index0 = x ? be64(e + 18) : be32(e + 18);
                t.index1 = x ? be64(e + 26) : be32(e + 22);
                t.end = x ? be64(e + 34) : be32(e + 26);
                tracks.push_back(t);
            }
        } else if (id == "ETN2" || id == "ETNF") {
            if (have_dao || have_tao) return fail("more than one track table (several sessions are not supported)");
            have_tao = true;
            const bool x = id == "ETN2";
            const std::size_t entry = x ? 32 : 20;
            const std::size_t count = size / entry;
            if (count == 0 || count > 99) return fail("bad track count in " + id);
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint8_t* e = d + k * entry;
                const std::uint64_t offset = x ? be64(e) : be32(e);
                const std::uint64_t length = x ? be64(e + 8) : be32(e + 4);
                const std::uint32_t mode = be32(e + (x ? 16 : 8));
                NrgTrack t;
                // Read as an unsigned 32-bit number into 64 bits, so it is never negative and
                // marks the track as track-at-once.
                t.tao_lsn = be32(e + (x ? 20 : 12));
                const std::string unknown = "track " + std::to_string(k + 1) + " is stored in a way the player cannot read";
                // Checked before the cast to 16 bits, which would turn 0x10007 into the valid mode
                // 7.
                if (mode > 0xFFFF) return fail(unknown);
                SectorForm form{};
                bool ok = false;
                // No sector size is read from these entries, so the sizes are tried in turn; a
                // mode has one form and so matches at most one of them.
                for (std::uint16_t size_guess : {2048, 2336, 2352})
                    if (!ok && form_of(static_cast<std::uint16_t>(mode), size_guess, form)) ok = true;
                if (!ok) return fail(unknown);
                t.form = form;
                // The entry gives only a start and a length, so the track has no stored pregap:
                // both indexes are the same.
                t.index0 = t.index1 = offset;
                if (length > UINT64_MAX - offset) return fail("track " + std::to_string(k + 1) + " is longer than the image");
                t.end = offset + length;
                tracks.push_back(t);
            }
        } else if (id == "CUEX" || id == "CUES") {
            for (std::size_t k = 0; k + 8 <= size; k += 8) {
                const std::uint8_t track_bcd = d[k + 1];
                // The track number is binary-coded decimal: 0x12 gives 1 * 10 + 2 = 12. The
                // lead-in's 0 and the lead-out's 0xAA (10 * 10 + 10 = 110) fall outside 1 to 99
                // and are dropped.
                const int track = (track_bcd >> 4) * 10 + (track_bcd & 0x0F);
                if (track >= 1 && track <= 99) controls.emplace_back(track, static_cast<std::uint8_t>(d[k] & 0xF0));
            }
        }
        // SINF, MTYP, CDTX, DINF, TOCT, RELO: nothing the reader needs.
    }
    if (tracks.empty()) return fail("no track table (DAOX, DAOI, ETN2 or ETNF)");
    // Applied after all chunks are read, so the cue chunk may come before or after the track
    // table. A track has several cue entries, one for each index; the first one counts.
    for (const auto& [track, control] : controls)
        if (static_cast<std::size_t>(track) <= tracks.size()) {
            NrgTrack& t = tracks[static_cast<std::size_t>(track) - 1];
            if (!t.control_known) t.control = control, t.control_known = true;
        }

    // `layout` is untouched up to here; a failure further down leaves it partly filled, so it is
    // to be used only when the result is true.
    layout = ImageLayout{};
    layout.name = nrg_path;
    layout.files.push_back({nrg_path, nrg_path});
    // The next free sector on the disc, while `previous_end` is the same for bytes in the image.
    // The two are kept apart because gaps on the disc may not be stored.
    std::int64_t lsn = 0;
    std::uint64_t previous_end = 0;
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const NrgTrack& t = tracks[k];
        const std::size_t unit = stored_bytes(t.form);
        const std::string which = "track " + std::to_string(k + 1);
        // These checks must precede the divisions below: the differences are unsigned and would
        // wrap if the offsets were out of order.
        if (!(t.index0 <= t.index1 && t.index1 < t.end)) return fail(which + " has its offsets out of order");
        // The track data lies before the chunk area, so no track may reach into it.
        if (t.end > chunks) return fail(which + " ends past the image's data");
        if (t.index0 < previous_end) return fail(which + " overlaps the track before it");
        if ((t.index1 - t.index0) % unit != 0 || (t.end - t.index1) % unit != 0)
            return fail(which + " is not a whole number of sectors");
        previous_end = t.end;
        if (t.tao_lsn >= 0) {
            // Track at once: the image leaves out the 150-sector gap written before every
            // track after the first; the track's own address says where it lies.
            const std::int64_t start = t.tao_lsn + 150 * static_cast<std::int64_t>(k);
            // If track 1 fills sectors 0 to 999 and track 2 has the address 1000, then k = 1 gives
            // a start of 1150: sectors 1000 to 1149 become an extent of no file (-1) that reads as
            // zeros.
            if (start < lsn) return fail(which + " overlaps the track before it");
            if (start > lsn + 150) return fail(which + " starts past the end of the track before it");
            if (start > lsn)
                layout.extents.push_back({static_cast<std::int32_t>(lsn), static_cast<std::int32_t>(start - lsn), -1, 0,
                                          t.form == SectorForm::audio ? SectorForm::zero_audio : SectorForm::zero_data});
            lsn = start;
        }
        // Track 1's pregap lies before the disc's first sector.
        const std::uint64_t from = k == 0 ? t.index1 : t.index0;
        const std::int64_t pregap = static_cast<std::int64_t>((t.index1 - from) / unit);
        const std::int64_t sectors = static_cast<std::int64_t>((t.end - from) / unit);
        // Keeps the sector numbers well inside 32 bits, so the casts to int32 here lose nothing.
        if (lsn + sectors > 0x7FFFFFFF / 2) return fail("more sectors than a disc can hold");
        layout.extents.push_back({static_cast<std::int32_t>(lsn), static_cast<std::int32_t>(sectors), 0, from, t.form});
        TrackInfo info;
        info.number = static_cast<int>(k) + 1;
        info.control = t.control_known ? t.control : (t.form == SectorForm::audio ? 0 : kControlData);
        // The data bit follows the form in which the sectors are stored, even where the cue chunk
        // says otherwise; its other control bits are kept.
        if (t.form == SectorForm::audio) info.control &= static_cast<std::uint8_t>(~kControlData);
        else info.control |= kControlData;
        // The extent starts at the pregap but the track at its index 1, so with 150 pregap sectors
        // the track starts 150 after its extent.
        info.start_lsn = static_cast<std::int32_t>(lsn + pregap);
        layout.tracks.push_back(info);
        lsn += sectors;
    }
    for (std::size_t k = 0; k < layout.tracks.size(); ++k) {
        // A track runs to the start of the next, so the next one's pregap counts in its length;
        // the last runs to the end of the disc.
        const std::int32_t next = k + 1 < layout.tracks.size() ? layout.tracks[k + 1].start_lsn : static_cast<std::int32_t>(lsn);
        layout.tracks[k].length_sectors = next - layout.tracks[k].start_lsn;
    }
    if (!check_image_layout(layout, {bytes}, error)) {
        error = "bad Nero image: " + error;
        return false;
    }
    return true;
}

}  // namespace plat
