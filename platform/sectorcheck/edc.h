// The error detection code of a CD-ROM sector (ECMA-130, 14.3): a 32-bit CRC, least significant
// bit first, of the polynomial (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), from zero, stored
// little-endian after the bytes it covers.
#pragma once

#include <cstdint>
#include <span>

namespace plat::sectorcheck {

std::uint32_t edc(std::span<const std::uint8_t> bytes);

// The EDC stored at `at` (four bytes, little-endian).
inline std::uint32_t stored_edc(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline void store_edc(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace plat::sectorcheck
