// disc_info_tool SOURCE: the --disc-info routine on its own, for the vcd-info cross-check.
// disc_info_tool --raw SOURCE OUT: the disc as the player's readers see it, for the checks
// against other programs: its track table as JSON on standard output and every sector from
// LSN 0 to the lead-out, 2352 bytes each, into OUT.
#include <cstdio>
#include <cstring>
#include <string>

#include "disc/disc_info.h"
#include "platform/cdrom.h"

namespace {

int DumpRaw(const char* source, const char* out_path) {
    const plat::MountResult m = plat::mount_source(source);
    if (!m) {
        std::fprintf(stderr, "%s\n", m.error.c_str());
        return 1;
    }
    plat::TrackRange range;
    if (plat::drive_track_range(m.drive, range) != plat::CdStatus::ok) return 1;
    std::FILE* out = std::fopen(out_path, "wb");
    if (!out) return 1;
    if (!m.note.empty()) std::fprintf(stderr, "%s\n", m.note.c_str());
    std::string json = "{\"tracks\": [";
    std::int32_t end = 0;
    for (int t = range.first; t <= range.last; ++t) {
        plat::TrackInfo info;
        if (plat::drive_track_info(m.drive, t, info) != plat::CdStatus::ok) return 1;
        std::uint8_t raw[plat::kRawSectorBytes];
        std::string mode = "audio";
        if (info.control & plat::kControlData) {
            mode = "data";
            if (plat::drive_read_raw_sector(m.drive, info.start_lsn, raw) == plat::CdStatus::ok)
                mode = raw[15] == 2 ? "mode2" : raw[15] == 1 ? "mode1" : "data";
        }
        json += std::string(t == range.first ? "" : ", ") + "{\"number\": " + std::to_string(t) +
                ", \"start_sector\": " + std::to_string(info.start_lsn) + ", \"length\": " +
                std::to_string(info.length_sectors) + ", \"mode\": \"" + mode + "\"}";
        end = info.start_lsn + info.length_sectors;
    }
    for (std::int32_t lsn = 0; lsn < end; ++lsn) {
        std::uint8_t raw[plat::kRawSectorBytes];
        if (plat::drive_read_raw_sector(m.drive, lsn, raw) != plat::CdStatus::ok) {
            std::fprintf(stderr, "sector %d cannot be read\n", lsn);
            std::fclose(out);
            return 1;
        }
        std::fwrite(raw, 1, sizeof raw, out);
    }
    std::fclose(out);
    std::printf("%s]}\n", json.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--raw") == 0) return DumpRaw(argv[2], argv[3]);
    return RunDiscInfo(argc > 1 ? argv[1] : nullptr);
}
