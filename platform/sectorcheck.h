// The disc check: every sector of a disc read as the player reads it (the same drive table and
// image readers) and judged by its own codes, with a corrected copy of an image on request.
// The player maps what it finds to the disc's files, items and lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cdrom.h"
#include "platform/sectorcheck/sector_check.h"

namespace plat::sectorcheck {

struct DamagedSector {
    std::int32_t lsn = 0;
    std::uint32_t faults = 0;       // Fault bits
    SectorKind kind = SectorKind::unknown;
    std::uint8_t submode = 0;       // Mode 2: video 0x02, audio 0x04, data 0x08
    bool correctable = false;       // repair_sector puts it right
};

struct ScanOptions {
    bool progress = false;        // draw a progress bar on standard error, when it is a terminal
    std::string repair_path;      // a corrected copy to write: NAME.cue or NAME.bin (both are made)
    unsigned threads = 0;         // 0: as many as the machine has, at most 16 (a drive: 1)
};

struct ScanResult {
    std::int64_t sectors = 0;               // read (or found unreadable)
    std::vector<DamagedSector> damaged;     // in sector order
    bool device = false;                    // a real drive
    bool codes_kept = true;                 // false: the source keeps only user data
    double seconds = 0;
    // The corrected copy, when asked for and written.
    std::string repair_bin, repair_cue;
    std::int64_t corrected = 0;
};

// Reads and judges every sector of the disc in `drive`, going on past sectors that fail to
// read. ok, or the status that kept it from starting or from reading anything (then `error`
// says why in one line); a corrected copy that cannot be written is an error too.
CdStatus scan_disc(int drive, const ScanOptions& options, ScanResult& result, std::string& error);

// A file of the disc's ISO 9660 file system with the sectors it takes.
struct DiscFileExtent {
    std::string path;    // "\MPEGAV\AVSEQ01.DAT"
    std::int32_t first_lsn = 0;
    std::uint32_t sector_count = 0;
    bool form2 = false;
    bool directory = false;
};
// Every file and directory of the disc in `drive` (at most eight levels deep).
std::vector<DiscFileExtent> disc_file_extents(int drive);

// The MPEG system clock (SCR of a pack header) that the sector at `lsn` starts with, in
// seconds: none when the sector is unreadable or starts no pack.
std::optional<double> pack_clock_at(int drive, std::int32_t lsn);

// The names of the fault bits, joined by ", ": "edc, ecc".
std::string fault_list(std::uint32_t faults);

}  // namespace plat::sectorcheck
