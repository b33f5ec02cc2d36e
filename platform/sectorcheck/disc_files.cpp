// What the player needs to place a damaged sector: the disc's files with their sectors, and the
// MPEG clock of a pack.
#include <functional>

#include "platform/cdrom/sector.h"
#include "platform/sectorcheck.h"

namespace plat::sectorcheck {
namespace {

constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxFiles = 20000;

}  // namespace

std::vector<DiscFileExtent> disc_file_extents(int drive) {
    std::vector<DiscFileExtent> out;
    const std::string root = std::string(1, static_cast<char>('A' + drive)) + ":";
    std::function<void(const std::string&, int)> walk = [&](const std::string& dir, int depth) {
        std::vector<DiscDirEntry> entries;
        if (depth > kMaxDepth || list_disc_directory(root + (dir.empty() ? "\\" : dir), entries) != CdStatus::ok) return;
        for (const DiscDirEntry& e : entries) {
            if (out.size() >= kMaxFiles) return;
            const std::string path = dir + "\\" + e.name;
            out.push_back({path, e.info.first_lsn, e.info.sector_count, e.info.form2, e.info.directory});
            // A directory that names itself or its parent again is not walked twice.
            if (e.info.directory && depth < kMaxDepth) walk(path, depth + 1);
        }
    };
    walk("", 0);
    return out;
}

std::optional<double> pack_clock_at(int drive, std::int32_t lsn) {
    std::uint8_t raw[kRawSectorBytes];
    if (drive_read_raw_sector(drive, lsn, std::span<std::uint8_t, kRawSectorBytes>(raw)) != CdStatus::ok ||
        !sector::header_matches(std::span<const std::uint8_t, kRawSectorBytes>(raw), lsn))
        return std::nullopt;
    const std::uint8_t* p = raw + kMode2DataOffset;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA) return std::nullopt;
    std::uint64_t scr = 0;
    if ((p[4] & 0xF0) == 0x20) {
        // MPEG-1: 0010 s32..30 1, s29..15 1, s14..0 1.
        scr = (static_cast<std::uint64_t>(p[4] & 0x0E) << 29) | (static_cast<std::uint64_t>(p[5]) << 22) |
              (static_cast<std::uint64_t>(p[6] & 0xFE) << 14) | (static_cast<std::uint64_t>(p[7]) << 7) |
              (static_cast<std::uint64_t>(p[8]) >> 1);
    } else if ((p[4] & 0xC0) == 0x40) {
        // MPEG-2: 01 s32..30 1 s29..28, s27..20, s19..15 1 s14..13, s12..5, s4..0 1 ...
        scr = (static_cast<std::uint64_t>(p[4] & 0x38) << 27) | (static_cast<std::uint64_t>(p[4] & 0x03) << 28) |
              (static_cast<std::uint64_t>(p[5]) << 20) | (static_cast<std::uint64_t>(p[6] & 0xF8) << 12) |
              (static_cast<std::uint64_t>(p[6] & 0x03) << 13) | (static_cast<std::uint64_t>(p[7]) << 5) |
              (static_cast<std::uint64_t>(p[8]) >> 3);
    } else {
        return std::nullopt;
    }
    return static_cast<double>(scr) / 90000.0;
}

}  // namespace plat::sectorcheck
