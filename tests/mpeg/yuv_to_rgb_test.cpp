// The one-pass picture conversion against libswscale's, which it stands in for: on sizes that
// exercise the vector loop and the pixels left at the end of a row, in both byte orders, and
// through the picture converter the player uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/devices/mpeg/scaler.h"
#include "platform/devices/mpeg/yuv_to_rgb.h"

namespace {

using plat::mpeg::RgbOrder;
using plat::mpeg::YuvPlanes;

struct Picture420 {
    int width, height;
    std::vector<std::uint8_t> y, u, v;
    int y_pitch, c_pitch;

    Picture420(int w, int h, unsigned seed) : width(w), height(h) {
        // Pitches wider than the rows, as decoders give them.
        y_pitch = w + 13;
        c_pitch = (w + 1) / 2 + 7;
        const int ch = (h + 1) / 2;
        std::mt19937 rng(seed);
        y.resize(static_cast<std::size_t>(y_pitch) * h);
        u.resize(static_cast<std::size_t>(c_pitch) * ch);
        v.resize(u.size());
        // The whole byte range, beyond what MPEG allows, so clamping is covered as well.
        for (auto& b : y) b = static_cast<std::uint8_t>(rng());
        for (auto& b : u) b = static_cast<std::uint8_t>(rng());
        for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    }
    YuvPlanes planes() const { return {y.data(), u.data(), v.data(), y_pitch, c_pitch, c_pitch, width, height}; }
};

// libswscale's output, in rows padded as a window's are: its vector code writes whole steps.
std::vector<std::uint8_t> by_swscale(const Picture420& p, AVPixelFormat format) {
    SwsContext* sws = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, p.width, p.height, format, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    const int pitch = (p.width * 4 + 63) / 64 * 64;
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(pitch) * (p.height + 1));
    const std::uint8_t* src[4] = {p.y.data(), p.u.data(), p.v.data(), nullptr};
    const int src_pitch[4] = {p.y_pitch, p.c_pitch, p.c_pitch, 0};
    std::uint8_t* dst[4] = {padded.data(), nullptr, nullptr, nullptr};
    const int dst_pitch[4] = {pitch, 0, 0, 0};
    sws_scale(sws, src, src_pitch, 0, p.height, dst, dst_pitch);
    sws_freeContext(sws);
    std::vector<std::uint8_t> out;
    for (int row = 0; row < p.height; ++row)
        out.insert(out.end(), padded.begin() + row * pitch, padded.begin() + row * pitch + p.width * 4);
    return out;
}

// BT.601 on limited range, in floating point and rounded once.
std::vector<std::uint8_t> exactly(const Picture420& p, RgbOrder order) {
    std::vector<std::uint8_t> out;
    auto byte = [](double x) { return static_cast<std::uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
    for (int row = 0; row < p.height; ++row)
        for (int x = 0; x < p.width; ++x) {
            const double y = 1.164383 * (p.y[row * p.y_pitch + x] - 16);
            const double u = p.u[row / 2 * p.c_pitch + x / 2] - 128.0;
            const double v = p.v[row / 2 * p.c_pitch + x / 2] - 128.0;
            const std::uint8_t r = byte(y + 1.596027 * v), g = byte(y - 0.391762 * u - 0.812968 * v),
                               b = byte(y + 2.017232 * u);
            const std::uint8_t px[4] = {order == RgbOrder::bgrx ? b : r, g, order == RgbOrder::bgrx ? r : b, 0xFF};
            out.insert(out.end(), px, px + 4);
        }
    return out;
}

int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

TEST(YuvToRgb, WithinAStepOfTheExactColoursOnEverySizeAndOrder) {
    struct Case {
        int width, height;
    };
    // Whole steps of sixteen, a remainder, odd sizes (a last chroma column and row of their own)
    // and pictures narrower than one step.
    const Case cases[] = {{352, 240}, {480, 480}, {33, 7}, {17, 2}, {15, 3}, {1, 1}, {2, 2}, {47, 31}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        for (RgbOrder order : {RgbOrder::bgrx, RgbOrder::rgbx}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (order == RgbOrder::bgrx ? " BGRX" : " RGBX"));
            const Picture420 p(c.width, c.height, seed++);
            // A guard past the last row's end shows a write beyond the picture.
            std::vector<std::uint8_t> ours(static_cast<std::size_t>(c.width) * c.height * 4 + 64, 0xA5);
            plat::mpeg::yuv420_to_rgb32(p.planes(), ours.data(), c.width * 4, order);
            for (std::size_t i = ours.size() - 64; i < ours.size(); ++i) ASSERT_EQ(ours[i], 0xA5);
            ours.resize(ours.size() - 64);
            EXPECT_LE(largest_difference(ours, exactly(p, order)), 1);
        }
    }
}

// A destination aligned as a window's shared image is takes the streamed stores; it must get the
// very bytes an unaligned one gets, tails and odd rows included, and nothing past its rows.
TEST(YuvToRgb, AlignedAndUnalignedDestinationsGetTheSameBytes) {
    if (!plat::mpeg::yuv420_to_rgb32_available()) GTEST_SKIP() << "no AVX2 here: libswscale does the work";
    unsigned seed = 50;
    for (auto [w, h] : {std::pair{352, 240}, std::pair{480, 480}, std::pair{40, 9}, std::pair{8, 3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const Picture420 p(w, h, seed++);
        const int pitch = (w * 4 + 31) / 32 * 32;
        const std::size_t size = static_cast<std::size_t>(pitch) * h;
        // One buffer, used at a 32-byte boundary and four bytes past one.
        std::vector<std::uint8_t> storage(size + 64 + 64 + 4, 0xA5);
        const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        std::uint8_t* aligned = storage.data() + ((32 - base % 32) % 32);
        std::vector<std::uint8_t> expected(size + 64, 0xA5);
        plat::mpeg::yuv420_to_rgb32(p.planes(), expected.data() + 4, pitch, RgbOrder::bgrx);
        plat::mpeg::yuv420_to_rgb32(p.planes(), aligned, pitch, RgbOrder::bgrx);
        for (int row = 0; row < h; ++row)
            ASSERT_TRUE(std::equal(aligned + row * pitch, aligned + row * pitch + w * 4,
                                   expected.data() + 4 + row * pitch))
                << "row " << row;
        for (std::size_t i = size; i < size + 64; ++i) ASSERT_EQ(aligned[i], 0xA5);
    }
}

// The colours the player showed before, through libswscale, on the sizes Video CDs have.
TEST(YuvToRgb, CloseToWhatLibswscaleGives) {
    if (!plat::mpeg::yuv420_to_rgb32_available()) GTEST_SKIP() << "no AVX2 here: libswscale does the work";
    unsigned seed = 100;
    for (auto [w, h] : {std::pair{352, 240}, std::pair{352, 288}, std::pair{480, 480}, std::pair{720, 576}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const Picture420 p(w, h, seed++);
        std::vector<std::uint8_t> ours(static_cast<std::size_t>(w) * h * 4);
        plat::mpeg::yuv420_to_rgb32(p.planes(), ours.data(), w * 4, RgbOrder::bgrx);
        EXPECT_LE(largest_difference(ours, by_swscale(p, AV_PIX_FMT_BGRA)), 3);
    }
}

TEST(YuvToRgb, BlackWhiteAndPrimariesLandOnTheirValues) {
    struct Case {
        std::uint8_t y, u, v;
        int b, g, r;
    };
    // Limited-range black and white, and the BT.601 colour bars' red, green and blue.
    const Case cases[] = {{16, 128, 128, 0, 0, 0},   {235, 128, 128, 255, 255, 255}, {81, 90, 240, 0, 0, 255},
                          {145, 54, 34, 0, 255, 0}, {41, 240, 110, 255, 0, 0}};
    for (const Case& c : cases) {
        Picture420 p(32, 2, 0);
        std::fill(p.y.begin(), p.y.end(), c.y);
        std::fill(p.u.begin(), p.u.end(), c.u);
        std::fill(p.v.begin(), p.v.end(), c.v);
        std::vector<std::uint8_t> out(32 * 2 * 4);
        plat::mpeg::yuv420_to_rgb32(p.planes(), out.data(), 32 * 4, RgbOrder::bgrx);
        for (std::size_t i = 0; i < out.size(); i += 4) {
            ASSERT_NEAR(out[i], c.b, 2);
            ASSERT_NEAR(out[i + 1], c.g, 2);
            ASSERT_NEAR(out[i + 2], c.r, 2);
        }
    }
}

// The picture converter takes the one-pass way only where it stands in for libswscale: the
// same size, 4:2:0 in, 32-bit out; a scaled picture still goes through libswscale.
TEST(YuvToRgb, TheScalerGivesTheSamePictureEitherWay) {
    const Picture420 p(64, 48, 7);
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = p.width;
    frame->height = p.height;
    frame->data[0] = const_cast<std::uint8_t*>(p.y.data());
    frame->data[1] = const_cast<std::uint8_t*>(p.u.data());
    frame->data[2] = const_cast<std::uint8_t*>(p.v.data());
    frame->linesize[0] = p.y_pitch;
    frame->linesize[1] = frame->linesize[2] = p.c_pitch;
    plat::mpeg::Scaler scaler;
    std::vector<std::uint8_t> same(64 * 48 * 4);
    ASSERT_TRUE(scaler.convert(frame, same.data(), 64 * 4, 64, 48, AV_PIX_FMT_BGRA));
    EXPECT_LE(largest_difference(same, by_swscale(p, AV_PIX_FMT_BGRA)), 3);
    std::vector<std::uint8_t> scaled(128 * 96 * 4);
    EXPECT_TRUE(scaler.convert(frame, scaled.data(), 128 * 4, 128, 96, AV_PIX_FMT_BGRA));
    // Back to the picture's own size after a scaled one.
    std::vector<std::uint8_t> again(same.size());
    ASSERT_TRUE(scaler.convert(frame, again.data(), 64 * 4, 64, 48, AV_PIX_FMT_BGRA));
    EXPECT_EQ(again, same);
    for (auto& d : frame->data) d = nullptr;
    av_frame_free(&frame);
}

}  // namespace
