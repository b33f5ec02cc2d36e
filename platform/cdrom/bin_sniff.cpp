// A .bin or .img without a sheet: its sectors say what they are. The sector size is that at
// which sector 16 holds the ISO 9660 volume descriptor; the tracks start where the Video CD's
// MPEG and CD-DA files do (each such file fills a track of its own), and a track whose first
// sector has no sync pattern is audio.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/cdrom/drive.h"
#include "platform/cdrom/image_layout.h"
#include "platform/cdrom/sector.h"

namespace plat {
namespace {

bool read_exact(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool has_at(int fd, std::uint64_t offset, const char* text) {
    std::uint8_t buf[8] = {};
    const std::size_t n = std::strlen(text);
    return read_exact(fd, offset, buf, n) && std::memcmp(buf, text, n) == 0;
}

// The form of the image's sectors, from where the volume descriptor of sector 16 lies.
bool sniff_form(int fd, SectorForm& form) {
    std::uint8_t raw[kRawSectorBytes];
    if (read_exact(fd, 16 * kRawSectorBytes, raw, sizeof raw) &&
        sector::has_sync(std::span<const std::uint8_t, kRawSectorBytes>(raw))) {
        if (raw[sector::kModeOffset] == 2 && std::memcmp(raw + kMode2DataOffset + 1, "CD001", 5) == 0) {
            form = SectorForm::raw;
            return true;
        }
        if (raw[sector::kModeOffset] == 1 && std::memcmp(raw + sector::kMode1DataOffset + 1, "CD001", 5) == 0) {
            form = SectorForm::raw;
            return true;
        }
    }
    if (has_at(fd, 16 * 2336 + 8 + 1, "CD001")) {
        form = SectorForm::mode2_2336;
        return true;
    }
    if (has_at(fd, 16 * kForm1DataBytes + 1, "CD001")) {
        form = SectorForm::mode1_2048;
        return true;
    }
    return false;
}

}  // namespace

bool sniff_bin_layout(const std::string& bin_path, ImageLayout& layout, std::string& error) {
    std::uint64_t bytes = 0;
    std::string why;
    const FileHandle file = open_image_file(bin_path, bytes, why);
    const int fd = file.get();
    if (fd < 0) {
        error = "the image " + why;
        return false;
    }
    SectorForm form{};
    const bool known = sniff_form(fd, form);
    std::uint8_t first[kRawSectorBytes] = {};
    auto is_audio_at = [&](std::int32_t lsn) {
        if (form != SectorForm::raw) return false;
        return !read_exact(fd, static_cast<std::uint64_t>(lsn) * kRawSectorBytes, first, sizeof first) ||
               !sector::has_sync(std::span<const std::uint8_t, kRawSectorBytes>(first));
    };
    const std::int64_t sectors = known ? static_cast<std::int64_t>(bytes / stored_bytes(form)) : 0;
    if (!known || sectors <= 16 || sectors > 0x7FFFFFFF / 2) {
        error = "no cue sheet next to the .bin file, and it holds no CD-ROM file system to tell its tracks from "
                "(the .bin of an audio CD needs its cue sheet)";
        return false;
    }

    layout = ImageLayout{};
    layout.name = bin_path;
    layout.files.push_back({bin_path, bin_path});
    layout.extents.push_back({0, static_cast<std::int32_t>(sectors), 0, 0, form});
    layout.tracks.push_back({1, kControlData, 0, static_cast<std::int32_t>(sectors)});

    // Track starts: where the files of the track directories begin.
    std::vector<std::int32_t> starts;
    {
        std::string ignored;
        ImageLayout probe = layout;
        std::unique_ptr<DriveSource> source = open_image_source(std::move(probe), ignored);
        if (source) {
            for (const char* dir : {"MPEGAV", "MPEG2", "CDDA"}) {
                std::vector<DirEntry> entries;
                if (list_source_directory(source, {dir}, entries) != CdStatus::ok) continue;
                for (const DirEntry& e : entries)
                    if (!e.directory && e.lsn > 16 && e.lsn < sectors) starts.push_back(e.lsn);
            }
        }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (starts.size() > 98) starts.resize(98);
    layout.tracks.clear();
    starts.insert(starts.begin(), 0);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::int32_t end = k + 1 < starts.size() ? starts[k + 1] : static_cast<std::int32_t>(sectors);
        TrackInfo t{static_cast<int>(k) + 1, kControlData, starts[k], end - starts[k]};
        if (k > 0 && is_audio_at(starts[k])) t.control = 0;
        layout.tracks.push_back(t);
    }
    return check_image_layout(layout, {bytes}, error);
}

}  // namespace plat
