// What the image fuzzers share: a private directory with data files of every sector form
// beside the fuzzed file, and a walk over whatever mounts: the track table, the first and
// last sector of every track, and the Video CD files of its ISO 9660 tree.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cdrom.h"

namespace fuzzimage {

inline void WriteFile(const std::string& path, const void* data, std::size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// A directory made once per run, holding small data files the sheets are likely to name.
inline const std::string& Directory() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/vornet-image-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        std::string path = d ? d : "/tmp";
        for (const auto& [name, unit] : std::vector<std::pair<const char*, std::size_t>>{
                 {"/x.bin", 2352}, {"/a.bin", 2352}, {"/b.bin", 2352}, {"/demo.bin", 2352},
                 {"/Disc (Track 01).bin", 2352}, {"/Disc (Track 02).bin", 2352}, {"/m.bin", 2336},
                 {"/demo_01.img", 2352}, {"/demo_02.img", 2352}, {"/demo_02_pregap.img", 2352}, {"/d.iso", 2048},
                 {"/sheet.bin", 2352}}) {
            std::string sectors(40 * unit, '\0');
            if (unit == 2352)
                for (std::size_t s = 0; s < 40; ++s) {
                    for (std::size_t i = 1; i < 11; ++i) sectors[s * unit + i] = '\xff';
                    sectors[s * unit + 15] = 2;
                }
            WriteFile(path + name, sectors.data(), sectors.size());
        }
        return path;
    }();
    return dir;
}

// Mounts the file; a refusal must be one line. What mounts is walked.
inline void MountAndWalk(const std::string& path) {
    plat::unmount_all();
    const plat::MountResult r = plat::mount_source(path);
    if (!r) {
        if (r.error.empty() || r.error.find('\n') != std::string::npos) std::abort();  // one line, always
        return;
    }
    if (r.note.find('\n') != std::string::npos) std::abort();
    plat::TrackRange range;
    if (plat::drive_track_range(r.drive, range) == plat::CdStatus::ok) {
        for (int t = range.first; t <= range.last; ++t) {
            plat::TrackInfo info;
            if (plat::drive_track_info(r.drive, t, info) != plat::CdStatus::ok) continue;
            std::uint8_t raw[plat::kRawSectorBytes];
            plat::drive_read_raw_sector(r.drive, info.start_lsn, raw);
            plat::drive_read_raw_sector(r.drive, info.start_lsn + info.length_sectors - 1, raw);
            plat::drive_read_raw_sector(r.drive, info.start_lsn + info.length_sectors, raw);
        }
    }
    const std::string letter(1, r.letter());
    for (const char* file : {":\\VCD\\INFO.VCD", ":\\SVCD\\INFO.SVD", ":\\MPEGAV\\AVSEQ01.DAT", ":\\MPEG2\\AVSEQ01.MPG"}) {
        plat::DiscFileInfo info;
        if (plat::find_disc_file(letter + file, info) != plat::CdStatus::ok || info.directory) continue;
        std::vector<std::uint8_t> buf(4096);
        std::size_t got = 0;
        plat::read_disc_file(info, 0, buf, got);
        if (info.form2) plat::read_disc_file_raw(info, 0, 1, buf);
    }
    plat::unmount_all();
}

}  // namespace fuzzimage
