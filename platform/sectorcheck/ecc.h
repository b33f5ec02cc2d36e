// The P and Q parity of a Mode 1 or Mode 2 Form 1 sector (ECMA-130, Annex A): Reed-Solomon
// codes over GF(2^8) on the 2340 bytes after the sync, each codeword with two parity bytes, so
// one wrong byte in a codeword can be found and put right. A Mode 2 sector is coded with its
// four header bytes taken as zero (the header is not covered there).
#pragma once

#include <cstdint>
#include <span>

#include "platform/cdrom.h"

namespace plat::sectorcheck {

// Writes the P (bytes 2076..2247) and Q (2248..2351) parity of a sector.
void write_ecc(std::span<std::uint8_t, kRawSectorBytes> raw, bool zero_header);
// True when the stored parity agrees with the rest of the sector.
bool ecc_matches(std::span<const std::uint8_t, kRawSectorBytes> raw, bool zero_header);
// Puts right what the parity can: one wrong byte per codeword, P and Q in turn until nothing
// changes. True when every codeword agrees afterwards; the caller must still check the EDC,
// since too many wrong bytes can be "corrected" into other wrong bytes. A Mode 2 sector's header
// is left as it was.
bool ecc_correct(std::span<std::uint8_t, kRawSectorBytes> raw, bool zero_header);

}  // namespace plat::sectorcheck
