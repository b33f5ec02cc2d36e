// The 2340 bytes from the header on are indexed from 0 here: 2064 bytes of header and data, the
// 172 bytes of P parity, the 104 of Q. P codeword c (0..85) is the column c of 26 rows of 86
// bytes; Q codeword q (0..51) runs diagonally through the first 2236 bytes in steps of 88, then
// takes its two parity bytes from the Q area. In a codeword of n bytes v[0..n-1] the checks are
// sum v[i] = 0 and sum a^(n-1-i) v[i] = 0, a the primitive element of GF(2^8) with x^8 + x^4 +
// x^3 + x^2 + 1: both sums are the syndromes, and one wrong byte e at i shows as (e, a^(n-1-i) e).
#include "platform/sectorcheck/ecc.h"

#include <array>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace plat::sectorcheck {
namespace {

constexpr std::size_t kCoded = 2340;
constexpr std::size_t kQSpan = 2236;  // header, data and P parity: what Q runs over
constexpr std::size_t kPColumns = 86, kPRows = 26;
constexpr std::size_t kQCodewords = 52, kQData = 43;

struct Field {
    std::array<std::uint8_t, 512> exp{};
    std::array<std::uint8_t, 256> log{};
    std::array<std::uint8_t, 256> times_a{};
};

constexpr Field make_field() {
    Field f{};
    unsigned x = 1;
    for (unsigned i = 0; i < 255; ++i) {
        f.exp[i] = f.exp[i + 255] = static_cast<std::uint8_t>(x);
        f.log[x] = static_cast<std::uint8_t>(i);
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    for (unsigned v = 0; v < 256; ++v) f.times_a[v] = static_cast<std::uint8_t>(((v << 1) ^ ((v & 0x80) ? 0x1D : 0)) & 0xFF);
    return f;
}

constexpr Field kField = make_field();

inline std::uint8_t times_a(std::uint8_t v) { return static_cast<std::uint8_t>((v << 1) ^ ((v >> 7) * 0x1D)); }

// Where byte k of Q codeword q lies.
inline std::size_t q_index(std::size_t q, std::size_t k) {
    if (k < kQData) return ((q >> 1) * 86 + (q & 1) + 88 * k) % kQSpan;
    return kQSpan + q + (k - kQData) * kQCodewords;
}

inline std::size_t p_index(std::size_t c, std::size_t k) { return c + kPColumns * k; }

// The coded bytes of a sector, the header zeroed where it is not covered.
void load(const std::uint8_t* raw, bool zero_header, std::uint8_t* v) {
    std::memcpy(v, raw + 12, kCoded);
    if (zero_header) std::memset(v, 0, 4);
}

// Parity bytes (at n-2 and n-1) that make the two sums zero, from the sums over the data.
void parity_for(std::uint8_t sum, std::uint8_t weighted, std::uint8_t& p0, std::uint8_t& p1) {
    // weighted is sum a^(n-3-i) d[i]: a^2 times it is the data's part of the second check.
    const std::uint8_t b = kField.times_a[kField.times_a[weighted]];
    const std::uint8_t s = sum ^ b;  // (1 + a) p0 = sum + b
    p0 = s == 0 ? 0 : kField.exp[kField.log[s] + 255 - kField.log[3]];
    p1 = static_cast<std::uint8_t>(sum ^ p0);
}

// Fixes one wrong byte of a codeword from its syndromes; false when they show more than one.
template <typename Index>
bool correct_codeword(std::uint8_t* v, std::size_t n, std::uint8_t s0, std::uint8_t s1, Index index, bool& changed) {
    if (s0 == 0 && s1 == 0) return true;
    if (s0 == 0 || s1 == 0) return false;
    const unsigned from_end = (kField.log[s1] + 255u - kField.log[s0]) % 255u;
    if (from_end >= n) return false;
    v[index(n - 1 - from_end)] ^= s0;
    changed = true;
    return true;
}

// The two syndromes of every P codeword, a row of the code at a time.
void p_syndromes(const std::uint8_t* v, std::uint8_t (&s0)[kPColumns], std::uint8_t (&s1)[kPColumns]) {
    std::fill(std::begin(s0), std::end(s0), 0);
    std::fill(std::begin(s1), std::end(s1), 0);
    for (std::size_t k = 0; k < kPRows; ++k) {
        const std::uint8_t* row = v + kPColumns * k;
        for (std::size_t c = 0; c < kPColumns; ++c) {
            s0[c] ^= row[c];
            s1[c] = static_cast<std::uint8_t>(times_a(s1[c]) ^ row[c]);
        }
    }
}

// One pass over every P codeword; false when one could not be put right.
bool p_pass(std::uint8_t* v, bool& changed) {
    std::uint8_t s0[kPColumns], s1[kPColumns];
    p_syndromes(v, s0, s1);
    bool ok = true;
    for (std::size_t c = 0; c < kPColumns; ++c)
        ok &= correct_codeword(v, kPRows, s0[c], s1[c], [c](std::size_t k) { return p_index(c, k); }, changed);
    return ok;
}

bool q_pass(std::uint8_t* v, bool& changed) {
    bool ok = true;
    for (std::size_t q = 0; q < kQCodewords; ++q) {
        std::uint8_t s0 = 0, s1 = 0;
        for (std::size_t k = 0; k < kQData + 2; ++k) {
            const std::uint8_t x = v[q_index(q, k)];
            s0 ^= x;
            s1 = static_cast<std::uint8_t>(times_a(s1) ^ x);
        }
        ok &= correct_codeword(v, kQData + 2, s0, s1, [q](std::size_t k) { return q_index(q, k); }, changed);
    }
    return ok;
}

bool syndromes_zero(const std::uint8_t* v) {
    std::uint8_t copy[kCoded];
    std::memcpy(copy, v, kCoded);
    bool changed = false;
    return p_pass(copy, changed) && q_pass(copy, changed) && !changed;
}

}  // namespace

void write_ecc(std::span<std::uint8_t, kRawSectorBytes> raw, bool zero_header) {
    std::uint8_t v[kCoded];
    load(raw.data(), zero_header, v);
    std::uint8_t sum[kPColumns] = {}, weighted[kPColumns] = {};
    for (std::size_t k = 0; k < kPRows - 2; ++k)
        for (std::size_t c = 0; c < kPColumns; ++c) {
            const std::uint8_t x = v[p_index(c, k)];
            sum[c] ^= x;
            weighted[c] = static_cast<std::uint8_t>(times_a(weighted[c]) ^ x);
        }
    for (std::size_t c = 0; c < kPColumns; ++c) parity_for(sum[c], weighted[c], v[p_index(c, 24)], v[p_index(c, 25)]);
    for (std::size_t q = 0; q < kQCodewords; ++q) {
        std::uint8_t s = 0, w = 0;
        for (std::size_t k = 0; k < kQData; ++k) {
            const std::uint8_t x = v[q_index(q, k)];
            s ^= x;
            w = static_cast<std::uint8_t>(times_a(w) ^ x);
        }
        parity_for(s, w, v[q_index(q, kQData)], v[q_index(q, kQData + 1)]);
    }
    std::memcpy(raw.data() + 12 + kQSpan - 172, v + kQSpan - 172, kCoded - (kQSpan - 172));
}

bool ecc_matches(std::span<const std::uint8_t, kRawSectorBytes> raw, bool zero_header) {
    std::uint8_t v[kCoded];
    load(raw.data(), zero_header, v);
    bool changed = false;
    // A pass that would change nothing and finds nothing it cannot fix: every syndrome is zero.
    std::uint8_t s0[kPColumns], s1[kPColumns];
    p_syndromes(v, s0, s1);
    std::uint8_t any = 0;
    for (std::size_t c = 0; c < kPColumns; ++c) any |= s0[c] | s1[c];
    if (any) return false;
    return q_pass(v, changed) && !changed;
}

bool ecc_correct(std::span<std::uint8_t, kRawSectorBytes> raw, bool zero_header) {
    std::uint8_t v[kCoded];
    load(raw.data(), zero_header, v);
    // Each pass can free codewords of the other from a second wrong byte; a few rounds settle it.
    for (int round = 0; round < 8; ++round) {
        bool changed = false;
        p_pass(v, changed);
        q_pass(v, changed);
        if (!changed) break;
    }
    if (!syndromes_zero(v)) return false;
    const std::size_t from = zero_header ? 4 : 0;  // a Mode 2 header is not the code's to change
    std::memcpy(raw.data() + 12 + from, v + from, kCoded - from);
    return true;
}

}  // namespace plat::sectorcheck
