// Builds small Video CD file systems in memory for the disc tests, fuzzers and benchmarks: an
// ISO 9660 volume with XA records on Mode 2 sectors (Form 1 for ordinary files, Form 2 for
// MPEGAV and SEGMENT), mounted as a drive through the platform's memory source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cdrom.h"

namespace disctest {

struct DiscFile {
    DiscFile(std::string p, std::vector<std::uint8_t> d, bool f2 = false)
        : path(std::move(p)), data(std::move(d)), form2(f2) {}
    std::string path;                  // "VCD/INFO.VCD", "MPEGAV/AVSEQ01.DAT", "README.TXT"
    std::vector<std::uint8_t> data;    // Form 2: 2324 bytes a sector
    bool form2 = false;
    bool cdda = false;                 // a CD-DA entry (points at an audio track's sectors)
    std::vector<std::uint8_t> submodes;  // Form 2: the submode of each sector (default 0x62)
};

struct DiscLayout {
    std::vector<DiscFile> files;
    std::uint8_t first_track_control = plat::kControlData;
    std::uint8_t volume_mode = 2;      // 1: a Mode 1 disc (the volume descriptor at offset 16)
    bool lower_case_id = false;        // "cd001" in the volume descriptor
    bool raw = true;                   // false: 2048-byte sectors, as an .iso
    int audio_tracks = 0;              // audio tracks after the data, 75 sectors each
};

// The ISO 9660 files of a Video CD 2.0, with the given contents.
std::vector<std::uint8_t> Info(std::uint8_t version = 2, std::uint32_t psd_size = 64, std::uint8_t multiplier = 8,
                               const std::string& album = "ALBUM");
// ENTRIES.VCD: the header, the given entry bytes, zero bytes up to 2048.
std::vector<std::uint8_t> Entries(const std::vector<std::uint8_t>& bcd_entries, std::uint16_t count,
                                  std::uint8_t version = 2);
// A layout with INFO, ENTRIES, LOT and PSD files and the given PSD bytes.
DiscLayout VideoCD(const std::vector<std::uint8_t>& psd, const std::vector<std::uint8_t>& info = Info(),
                   const std::vector<std::uint8_t>& entries = Entries({0x02, 0x00, 0x04, 0x10}, 1));

plat::MemoryDisc Build(const DiscLayout& layout);
// Mounts the built disc at the drive (0..25) and returns the drive, or -1.
int Mount(const DiscLayout& layout, int drive);

}  // namespace disctest
