// The two ways the EDC is computed: by tables, anywhere; by carry-less multiplication
// (PCLMULQDQ), where the processor has it, several times faster.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::sectorcheck {

// Goes on from `crc` over n bytes.
std::uint32_t edc_tables(std::uint32_t crc, const std::uint8_t* p, std::size_t n);

inline constexpr std::size_t kClmulMinBytes = 64;
// True when this processor multiplies without carries and the folding agrees with the tables.
bool clmul_available();
// The EDC of n >= kClmulMinBytes bytes.
std::uint32_t edc_clmul(const std::uint8_t* p, std::size_t n);

}  // namespace plat::sectorcheck
