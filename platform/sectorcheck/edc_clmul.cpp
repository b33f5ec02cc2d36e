// The EDC by folding: the message is taken 16 bytes at a time as a polynomial over GF(2), and
// what has been read so far is moved ahead by multiplying it with x^d mod P, P the EDC's
// polynomial, instead of dividing it through; four such sums run side by side, 64 bytes a
// step, and are folded into one at the end, whose last 16 bytes the tables finish.
//
// The bits are reflected (the first byte's lowest bit is the highest power), so a 64-bit half
// that stands for x^63..x^0 holds x^e in bit 63 - e, and a carry-less product of two such
// halves comes out multiplied by x once more: the constants are x^(d-1) and x^(d+63) mod P.
#include <array>

#include "platform/sectorcheck/edc_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plat::sectorcheck {

#if defined(__x86_64__)
namespace {

constexpr std::uint64_t kPolynomial = 0x18001801Bull;  // x^32 + ... : (x^16+x^15+x^2+1)(x^16+x^2+x+1)

// x^e mod P, reflected into the top 32 bits of a 64-bit half.
constexpr std::uint64_t power_mod(unsigned e) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < e; ++i) {
        r <<= 1;
        if (r & (1ull << 32)) r ^= kPolynomial;
    }
    std::uint64_t reflected = 0;
    for (unsigned b = 0; b < 32; ++b)
        if (r & (1ull << b)) reflected |= 1ull << (63 - b);
    return reflected;
}

// The pair that moves a 128-bit sum ahead by d bits: the low half (the higher powers) times
// x^(d+63), the high half times x^(d-1).
struct Fold {
    std::uint64_t by_low, by_high;
};
constexpr Fold kFold128{power_mod(128 + 63), power_mod(128 - 1)};
constexpr Fold kFold512{power_mod(512 + 63), power_mod(512 - 1)};

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i sum, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(sum, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(sum, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse2"))) std::uint32_t folded(const std::uint8_t* p, std::size_t n) {
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128.by_high), static_cast<long long>(kFold128.by_low));
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512.by_high), static_cast<long long>(kFold512.by_low));
    auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i a = load(p), b = load(p + 16), c = load(p + 32), d = load(p + 48);
    p += 64;
    n -= 64;
    while (n >= 64) {
        a = fold(a, k512, load(p));
        b = fold(b, k512, load(p + 16));
        c = fold(c, k512, load(p + 32));
        d = fold(d, k512, load(p + 48));
        p += 64;
        n -= 64;
    }
    __m128i sum = fold(fold(fold(a, k128, b), k128, c), k128, d);
    while (n >= 16) {
        sum = fold(sum, k128, load(p));
        p += 16;
        n -= 16;
    }
    alignas(16) std::uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), sum);
    return edc_tables(edc_tables(0, last, 16), p, n);
}

bool check_against_tables() {
    std::array<std::uint8_t, 2352> probe{};
    for (std::size_t i = 0; i < probe.size(); ++i) probe[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    for (const std::size_t n : {std::size_t{64}, std::size_t{79}, std::size_t{2056}, std::size_t{2332}, probe.size()})
        if (folded(probe.data(), n) != edc_tables(0, probe.data(), n)) return false;
    return true;
}

}  // namespace

bool clmul_available() {
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2") && check_against_tables();
    return available;
}

std::uint32_t edc_clmul(const std::uint8_t* p, std::size_t n) { return folded(p, n); }

#else

bool clmul_available() { return false; }
std::uint32_t edc_clmul(const std::uint8_t* p, std::size_t n) { return edc_tables(0, p, n); }

#endif

}  // namespace plat::sectorcheck
