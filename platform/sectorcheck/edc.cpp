// The EDC of a Form 2 sector is the check's main cost. Where the processor multiplies without
// carries, folding (edc_clmul.cpp) does it; elsewhere sixteen tables take sixteen bytes a step
// ("slicing by 16"), about two bytes a cycle where the byte-wise table does one every few.
#include "platform/sectorcheck/edc.h"

#include "platform/sectorcheck/edc_kernels.h"

#include <array>
#include <bit>
#include <cstring>

namespace plat::sectorcheck {
namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xD8018001u;

constexpr std::size_t kSlices = 16;
using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr Tables make_tables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i;
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1u) ? kReflectedPolynomial : 0u);
        t[0][i] = r;
    }
    for (std::size_t s = 1; s < kSlices; ++s)
        for (std::size_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = make_tables();

}  // namespace

std::uint32_t edc(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kClmulMinBytes && clmul_available()) return edc_clmul(bytes.data(), bytes.size());
    return edc_tables(0, bytes.data(), bytes.size());
}

std::uint32_t edc_tables(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
    while (n >= 16) {
        std::uint32_t w[4];
        std::memcpy(w, p, 16);
        if constexpr (std::endian::native == std::endian::big)
            for (std::uint32_t& x : w) x = __builtin_bswap32(x);
        w[0] ^= crc;
        const auto& t = kTables;
        crc = t[15][w[0] & 0xFF] ^ t[14][(w[0] >> 8) & 0xFF] ^ t[13][(w[0] >> 16) & 0xFF] ^ t[12][w[0] >> 24] ^
              t[11][w[1] & 0xFF] ^ t[10][(w[1] >> 8) & 0xFF] ^ t[9][(w[1] >> 16) & 0xFF] ^ t[8][w[1] >> 24] ^
              t[7][w[2] & 0xFF] ^ t[6][(w[2] >> 8) & 0xFF] ^ t[5][(w[2] >> 16) & 0xFF] ^ t[4][w[2] >> 24] ^
              t[3][w[3] & 0xFF] ^ t[2][(w[3] >> 8) & 0xFF] ^ t[1][(w[3] >> 16) & 0xFF] ^ t[0][w[3] >> 24];
        p += 16;
        n -= 16;
    }
    while (n--) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFF];
    return crc;
}

}  // namespace plat::sectorcheck
