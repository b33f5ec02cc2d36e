// What one raw sector's own codes say of it: sync, header address and mode, the subheader's two
// copies, the EDC, the P and Q parity. A sector is judged by what its format lets one check.
#pragma once

#include <cstdint>
#include <span>

#include "platform/cdrom.h"

namespace plat::sectorcheck {

// Faults of a sector, as bits.
enum Fault : std::uint32_t {
    kUnreadable = 1u << 0,   // the source could not deliver it
    kBadSync = 1u << 1,      // the twelve sync bytes are not 00 FF.. 00
    kBadAddress = 1u << 2,   // the header's minutes, seconds, frames are not the sector's own
    kBadMode = 1u << 3,      // the mode byte is neither 1 nor 2, or a Mode 0 sector holds data
    kBadSubheader = 1u << 4, // the subheader's two copies differ
    kBadEdc = 1u << 5,       // the EDC does not match
    kBadEcc = 1u << 6,       // the P or Q parity does not match
};

enum class SectorKind : std::uint8_t {
    audio,      // CD-DA: only readability counts
    user_data,  // the source kept no more than the user data (an .iso, a MODE1/2048 track)
    mode0,
    mode1,
    form1,
    form2,
    unknown,    // a data sector whose mode could not be told
};

struct SectorVerdict {
    std::uint32_t faults = 0;
    SectorKind kind = SectorKind::unknown;
    std::uint8_t submode = 0;    // of the subheader copy taken (Mode 2)
    bool correctable = false;    // a damaged sector that repair_sector puts right
    bool ok() const { return faults == 0; }
};

// Judges a data sector read at `lsn`. `whole`: the source kept the sector's error codes (false
// for one that stores only its user data: then only readability is judged).
SectorVerdict check_data_sector(std::span<const std::uint8_t, kRawSectorBytes> raw, std::int32_t lsn, bool whole);

// Puts a damaged sector right where its format can: the ECC of Mode 1 and Form 1 (the EDC must
// agree afterwards), a Form 2 subheader copy the EDC shows to be the wrong one. False, with the
// sector as it was, when it cannot.
bool repair_sector(std::span<std::uint8_t, kRawSectorBytes> raw, std::int32_t lsn);

// Faults as words for people and for JSON: "unreadable", "sync", "address", "mode", "subheader",
// "edc", "ecc", in that order.
const char* fault_name(Fault fault);
inline constexpr Fault kAllFaults[] = {kUnreadable, kBadSync, kBadAddress, kBadMode, kBadSubheader, kBadEdc, kBadEcc};
const char* kind_name(SectorKind kind);

}  // namespace plat::sectorcheck
