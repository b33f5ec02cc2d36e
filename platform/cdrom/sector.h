// Layout of a raw CD sector: the sync pattern, the BCD address header, the Mode 2 subheader.
#pragma once

#include <cstdint>
#include <span>

#include "platform/cdrom.h"

namespace plat::sector {

inline constexpr std::int32_t kPregapFrames = 150;  // LSN 0 is at 00:02:00
inline constexpr std::size_t kSyncBytes = 12;
inline constexpr std::size_t kHeaderOffset = 12;
inline constexpr std::size_t kModeOffset = 15;
inline constexpr std::size_t kMode1DataOffset = 16;

constexpr std::uint8_t to_bcd(int v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }
constexpr int from_bcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// 00 FF x10 00 at the start of the sector.
bool has_sync(std::span<const std::uint8_t, kRawSectorBytes> raw);
// Writes sync and header (address of `lsn`, the mode byte).
void write_header(std::span<std::uint8_t, kRawSectorBytes> raw, std::int32_t lsn, std::uint8_t mode);
// True when the header carries the address of `lsn` (a source that returned another sector, or
// nothing at all, fails this).
bool header_matches(std::span<const std::uint8_t, kRawSectorBytes> raw, std::int32_t lsn);

// The EDC of ECMA-130 (the CRC of polynomial x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1, bits
// taken low first) over `bytes`; stored little-endian after the data it covers.
std::uint32_t edc(std::span<const std::uint8_t> bytes);

}  // namespace plat::sector
