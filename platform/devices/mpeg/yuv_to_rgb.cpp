#include "platform/devices/mpeg/yuv_to_rgb.h"

#include "platform/devices/mpeg/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VORNET_HAVE_AVX2_PATH 1
#endif

namespace plat::mpeg {

namespace {

// Fixed point in sixteen bits: the samples less their offsets, times 128, are multiplied by
// these with rounding and divided by 32768 (as _mm256_mulhrs_epi16 does), which gives eighths of
// an output step. They are the BT.601 factors (1.164 for luma; 2.018, 1.596, -0.391 and -0.813
// for chroma) times 2048.
constexpr int kLuma = 2385;
constexpr int kBlueU = 4131;
constexpr int kRedV = 3269;
constexpr int kGreenU = -802;
constexpr int kGreenV = -1665;

int mul_round(int a, int b) { return (a * b + 0x4000) >> 15; }

std::uint8_t to_byte(int eighths) {
    const int v = (eighths + 4) >> 3;
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The same arithmetic, one pixel at a time: the end of a row the vector loop leaves.
template <bool Bgr>
void row_tail(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, std::uint8_t* out, int from,
              int to) {
    for (int x = from; x < to; ++x) {
        const int luma = mul_round((y[x] - 16) * 128, kLuma);
        const int cu = (u[x >> 1] - 128) * 128;
        const int cv = (v[x >> 1] - 128) * 128;
        const std::uint8_t r = to_byte(luma + mul_round(cv, kRedV));
        const std::uint8_t g = to_byte(luma + mul_round(cu, kGreenU) + mul_round(cv, kGreenV));
        const std::uint8_t b = to_byte(luma + mul_round(cu, kBlueU));
        std::uint8_t* p = out + 4 * x;
        p[0] = Bgr ? b : r;
        p[1] = g;
        p[2] = Bgr ? r : b;
        p[3] = 0xFF;
    }
}

#if VORNET_HAVE_AVX2_PATH
// Sixteen pixels of one row from their luma and the chroma terms they share, rounding included.
// Streamed stores (`Stream`) go around the cache: the picture is read next by the X server, not
// by us, and a plain store would first fetch each line it fills.
template <bool Bgr, bool Stream>
__attribute__((target("avx2"))) inline void put16(const std::uint8_t* y, std::uint8_t* out, __m256i red,
                                                  __m256i green, __m256i blue) {
    __m256i luma = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
    luma = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(luma, _mm256_set1_epi16(16)), 7),
                               _mm256_set1_epi16(kLuma));
    const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(luma, red), 3);
    const __m256i g = _mm256_srai_epi16(_mm256_add_epi16(luma, green), 3);
    const __m256i b = _mm256_srai_epi16(_mm256_add_epi16(luma, blue), 3);
    // Bytes, each 128-bit lane holding its eight pixels (0-7 low, 8-15 high).
    const __m256i r8 = _mm256_packus_epi16(r, r);
    const __m256i g8 = _mm256_packus_epi16(g, g);
    const __m256i b8 = _mm256_packus_epi16(b, b);
    const __m256i first_green = _mm256_unpacklo_epi8(Bgr ? b8 : r8, g8);
    const __m256i third_alpha = _mm256_unpacklo_epi8(Bgr ? r8 : b8, _mm256_set1_epi8(-1));
    const __m256i lo = _mm256_unpacklo_epi16(first_green, third_alpha);  // pixels 0-3 and 8-11
    const __m256i hi = _mm256_unpackhi_epi16(first_green, third_alpha);  // pixels 4-7 and 12-15
    const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
    const __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
    if constexpr (Stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), first);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 32), second);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), second);
    }
}

// Sixteen pixels a step of one row, or of two (`y1` and `out1` set) that share their chroma;
// returns how many pixels of the row it did.
template <bool Bgr, bool Stream>
__attribute__((target("avx2"))) int rows_avx2(const std::uint8_t* y0, const std::uint8_t* y1, const std::uint8_t* u,
                                              const std::uint8_t* v, std::uint8_t* out0, std::uint8_t* out1,
                                              int width) {
    const __m256i chroma_offset = _mm256_set1_epi16(128);
    const __m256i half = _mm256_set1_epi16(4);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2));
        const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2));
        // Each chroma sample serves two pixels of a row.
        __m256i cu = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(u8, u8));
        __m256i cv = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(v8, v8));
        cu = _mm256_slli_epi16(_mm256_sub_epi16(cu, chroma_offset), 7);
        cv = _mm256_slli_epi16(_mm256_sub_epi16(cv, chroma_offset), 7);
        const __m256i red = _mm256_add_epi16(_mm256_mulhrs_epi16(cv, _mm256_set1_epi16(kRedV)), half);
        const __m256i green = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhrs_epi16(cu, _mm256_set1_epi16(kGreenU)),
                                                                _mm256_mulhrs_epi16(cv, _mm256_set1_epi16(kGreenV))),
                                               half);
        const __m256i blue = _mm256_add_epi16(_mm256_mulhrs_epi16(cu, _mm256_set1_epi16(kBlueU)), half);
        put16<Bgr, Stream>(y0 + x, out0 + 4 * x, red, green, blue);
        if (y1) put16<Bgr, Stream>(y1 + x, out1 + 4 * x, red, green, blue);
    }
    return x;
}

// Streamed stores are weakly ordered: they are made visible before the picture is handed on.
__attribute__((target("avx2"))) void end_streamed_stores() { _mm_sfence(); }
#else
void end_streamed_stores() {}

template <bool Bgr, bool Stream>
int rows_avx2(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
              std::uint8_t*, int) {
    return 0;
}
#endif

template <bool Bgr, bool Stream>
void convert(const YuvPlanes& in, std::uint8_t* dst, int pitch) {
    for (int row = 0; row < in.height; row += 2) {
        const std::uint8_t* y0 = in.y + static_cast<std::ptrdiff_t>(row) * in.y_pitch;
        const std::uint8_t* u = in.u + static_cast<std::ptrdiff_t>(row / 2) * in.u_pitch;
        const std::uint8_t* v = in.v + static_cast<std::ptrdiff_t>(row / 2) * in.v_pitch;
        std::uint8_t* out0 = dst + static_cast<std::ptrdiff_t>(row) * pitch;
        // An odd last row has its chroma row to itself.
        const bool pair = row + 1 < in.height;
        const std::uint8_t* y1 = pair ? y0 + in.y_pitch : nullptr;
        std::uint8_t* out1 = pair ? out0 + pitch : nullptr;
        const int done = rows_avx2<Bgr, Stream>(y0, y1, u, v, out0, out1, in.width);
        row_tail<Bgr>(y0, u, v, out0, done, in.width);
        if (pair) row_tail<Bgr>(y1, u, v, out1, done, in.width);
    }
}

}  // namespace

bool yuv420_to_rgb32_available() {
#if VORNET_HAVE_AVX2_PATH
    return cpu_has_avx2();
#else
    return false;
#endif
}

void yuv420_to_rgb32(const YuvPlanes& in, std::uint8_t* dst, int pitch, RgbOrder order) {
    // Streamed stores need every 32-byte step aligned: a window's shared image is, a picture at
    // an odd place in a buffer may not be.
    const bool aligned = ((reinterpret_cast<std::uintptr_t>(dst) | static_cast<std::uintptr_t>(pitch)) % 32) == 0;
    if (aligned && yuv420_to_rgb32_available()) {
        if (order == RgbOrder::bgrx) convert<true, true>(in, dst, pitch);
        else convert<false, true>(in, dst, pitch);
        end_streamed_stores();
    } else if (order == RgbOrder::bgrx) {
        convert<true, false>(in, dst, pitch);
    } else {
        convert<false, false>(in, dst, pitch);
    }
}

}  // namespace plat::mpeg
