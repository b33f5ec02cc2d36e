#include "platform/devices/mpeg/plane_stretch.h"

#include <algorithm>
#include <cstring>

#include <libyuv/planar_functions.h>

#include "platform/devices/mpeg/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plat::mpeg {

namespace {

constexpr int kBlock = 16;  // target pixels a shuffle makes

// Where target pixel 0 samples the source, and the step per target pixel, in 16.16: as
// libyuv's bilinear scaler has them. Enlarging, the ends line up; at the same size, one to one.
void slope(int src, int dst, std::int64_t& start, std::int64_t& step) {
    if (src <= 1 || dst <= 1) {
        start = step = 0;
    } else if (dst <= src) {
        step = (static_cast<std::int64_t>(src) << 16) / dst;
        start = step / 2 - 32768;
    } else {
        step = ((static_cast<std::int64_t>(src) << 16) - 0x00010001) / (dst - 1);
        start = 0;
    }
}

std::int64_t position(std::int64_t start, std::int64_t step, int i, int src) {
    return std::clamp<std::int64_t>(start + step * i, 0, static_cast<std::int64_t>(src - 1) << 16);
}

#if defined(__x86_64__)
// The bytes are taken as signed (x - 128) so that a weight of 128 fits the multiply's unsigned
// side: left * (128 - f) + right * f comes out 128 * 128 low, which the rounding adds back.
__attribute__((target("avx2"))) void filter_pairs(const StretchPair* p, const int* base, int count,
                                                  const std::uint8_t* src, int offset, std::uint8_t* dst) {
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i round = _mm256_set1_epi16(128 * 128 + 64);
    for (int i = 0; i < count; ++i, ++p) {
        const __m256i bytes = _mm256_xor_si256(
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(src + (base[2 * i + 1] - offset)),
                                reinterpret_cast<const __m128i*>(src + (base[2 * i] - offset))),
            bias);
        const __m256i l = _mm256_shuffle_epi8(bytes, _mm256_load_si256(reinterpret_cast<const __m256i*>(p->left)));
        const __m256i r = _mm256_shuffle_epi8(bytes, _mm256_load_si256(reinterpret_cast<const __m256i*>(p->right)));
        __m256i low = _mm256_maddubs_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(p->weights_low)),
                                           _mm256_unpacklo_epi8(l, r));
        __m256i high = _mm256_maddubs_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(p->weights_high)),
                                            _mm256_unpackhi_epi8(l, r));
        low = _mm256_srli_epi16(_mm256_add_epi16(low, round), 7);
        high = _mm256_srli_epi16(_mm256_add_epi16(high, round), 7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32 * i), _mm256_packus_epi16(low, high));
    }
}
#endif

}  // namespace

bool PlaneStretch::available() {
#if defined(__x86_64__)
    return cpu_has_avx2();
#else
    return false;
#endif
}

bool PlaneStretch::prepare(int src_w, int src_h, int dst_w, int dst_h) {
    if (src_w <= 0 || src_h <= 0 || dst_w < src_w || dst_h < src_h) return false;
    if (src_w == src_w_ && src_h == src_h_ && dst_w == dst_w_ && dst_h == dst_h_) return true;
    std::int64_t x_start = 0, x_step = 0;
    slope(src_w, dst_w, x_start, x_step);
    slope(src_h, dst_h, y_start_, y_step_);
    const int blocks = (dst_w + 2 * kBlock - 1) / (2 * kBlock) * 2;
    pairs_.assign(static_cast<std::size_t>(blocks / 2), StretchPair{});
    base_.assign(static_cast<std::size_t>(blocks), 0);
    for (int b = 0; b < blocks; ++b) {
        StretchPair& pair = pairs_[static_cast<std::size_t>(b / 2)];
        const int lane = (b % 2) * kBlock;
        for (int k = 0; k < kBlock; ++k) {
            // Pixels past the row's end repeat its last: their bytes land in the padding.
            const std::int64_t at = position(x_start, x_step, std::min(b * kBlock + k, dst_w - 1), src_w);
            const int index = static_cast<int>(at >> 16);
            const int fraction = static_cast<int>((at >> 9) & 127);
            if (k == 0) base_[static_cast<std::size_t>(b)] = index;
            // Enlarging, sixteen target pixels span at most fifteen source bytes and the next.
            const int from_base = index - base_[static_cast<std::size_t>(b)];
            pair.left[lane + k] = static_cast<std::uint8_t>(from_base);
            pair.right[lane + k] = static_cast<std::uint8_t>(std::min(from_base + 1, 15));
            // The shuffles work within each half of a lane: pixels 0-7 from the low bytes of
            // each half of the pair, 8-15 from the high (unpacklo/unpackhi).
            std::uint8_t* weights = k < 8 ? pair.weights_low : pair.weights_high;
            weights[lane + (k % 8) * 2] = static_cast<std::uint8_t>(128 - fraction);
            weights[lane + (k % 8) * 2 + 1] = static_cast<std::uint8_t>(fraction);
        }
    }
    whole_pairs_ = 0;
    while (whole_pairs_ < static_cast<int>(pairs_.size()) &&
           base_[static_cast<std::size_t>(2 * whole_pairs_ + 1)] + kBlock <= src_w)
        ++whole_pairs_;
    tail_start_ = whole_pairs_ < static_cast<int>(pairs_.size()) ? base_[static_cast<std::size_t>(2 * whole_pairs_)] : 0;
    for (auto& row : cache_) row.assign(static_cast<std::size_t>(padded_width()), 0);
    src_w_ = src_w, src_h_ = src_h, dst_w_ = dst_w, dst_h_ = dst_h;
    start();
    return true;
}

void PlaneStretch::filter_row(const std::uint8_t* src, std::uint8_t* dst) {
    const int count = static_cast<int>(pairs_.size());
#if defined(__x86_64__)
    filter_pairs(pairs_.data(), base_.data(), whole_pairs_, src, 0, dst);
    if (whole_pairs_ < count) {
        // The last blocks read up to 31 bytes past the first of them: from a copy, padded with
        // the row's last byte (which only weights of 0 take).
        alignas(32) std::uint8_t tail[64];
        const int n = src_w_ - tail_start_;
        std::memcpy(tail, src + tail_start_, static_cast<std::size_t>(n));
        std::memset(tail + n, src[src_w_ - 1], sizeof tail - static_cast<std::size_t>(n));
        filter_pairs(pairs_.data() + whole_pairs_, base_.data() + 2 * whole_pairs_, count - whole_pairs_, tail,
                     tail_start_, dst + 32 * whole_pairs_);
    }
#else
    (void)src, (void)dst, (void)count;
#endif
}

const std::uint8_t* PlaneStretch::filtered(const std::uint8_t* src, int src_pitch, int y) {
    for (int i = 0; i < 2; ++i)
        if (cached_[i] == y) return cache_[i].data();
    // Rows are asked for top to bottom: the lower-numbered one is done with.
    const int i = cached_[0] < cached_[1] ? 0 : 1;
    filter_row(src + static_cast<std::ptrdiff_t>(y) * src_pitch, cache_[i].data());
    cached_[i] = y;
    return cache_[i].data();
}

void PlaneStretch::rows(const std::uint8_t* src, int src_pitch, std::uint8_t* dst, int dst_pitch, int top,
                        int rows) {
    const bool row_for_row = y_start_ == 0 && y_step_ == 65536;
    for (int y = top; y < top + rows && y < dst_h_; ++y) {
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y - top) * dst_pitch;
        if (row_for_row) {
            filter_row(src + static_cast<std::ptrdiff_t>(y) * src_pitch, out);
            continue;
        }
        const std::int64_t at = position(y_start_, y_step_, y, src_h_);
        const int sy = static_cast<int>(at >> 16);
        const int fraction = static_cast<int>((at >> 8) & 255);
        const std::uint8_t* upper = filtered(src, src_pitch, sy);
        if (fraction == 0 || sy + 1 >= src_h_) {
            std::memcpy(out, upper, static_cast<std::size_t>(dst_w_));
        } else {
            const std::uint8_t* lower = filtered(src, src_pitch, sy + 1);
            libyuv::InterpolatePlane(upper, 0, lower, 0, out, 0, dst_w_, 1, fraction);
        }
    }
}

}  // namespace plat::mpeg
