// The picture converter (libyuv for 4:2:0 pictures, libswscale for the rest) against libswscale,
// which the player used before, and against the exact colours: at the pictures' own sizes, at
// the sizes they are shown at (the 4:3 and 16:9 stretches, full screen), in both byte orders and
// with both colour matrices; and on streams ffmpeg made, flagged BT.709 and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_argb.h>
#include <libyuv/cpu_id.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include "platform/devices/mpeg/cpu_features.h"
#include "platform/devices/mpeg/libyuv_rows.h"
#include "platform/devices/mpeg/scaler.h"

namespace {

using plat::mpeg::Scaler;
using plat::mpeg::YuvMatrix;

enum class Fill { noise, legal, smooth };

struct Picture420 {
    int width, height;
    std::vector<std::uint8_t> y, u, v;
    int y_pitch, c_pitch;
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;

    Picture420(int w, int h, unsigned seed, Fill fill = Fill::noise) : width(w), height(h) {
        // Pitches wider than the rows, as decoders give them.
        y_pitch = w + 13;
        c_pitch = (w + 1) / 2 + 7;
        const int ch = (h + 1) / 2;
        std::mt19937 rng(seed);
        y.resize(static_cast<std::size_t>(y_pitch) * h);
        u.resize(static_cast<std::size_t>(c_pitch) * ch);
        v.resize(u.size());
        if (fill == Fill::noise) {
            // The whole byte range, beyond what MPEG allows, so clamping is covered as well.
            for (auto& b : y) b = static_cast<std::uint8_t>(rng());
            for (auto& b : u) b = static_cast<std::uint8_t>(rng());
            for (auto& b : v) b = static_cast<std::uint8_t>(rng());
            return;
        }
        if (fill == Fill::legal) {
            // What a decoder gives for a sharp picture: any value MPEG allows, next to any other.
            for (auto& b : y) b = static_cast<std::uint8_t>(16 + rng() % 220);
            for (auto& b : u) b = static_cast<std::uint8_t>(16 + rng() % 225);
            for (auto& b : v) b = static_cast<std::uint8_t>(16 + rng() % 225);
            return;
        }
        // Gradients and soft waves in the legal range: what a scaled picture is compared on
        // (two bilinear scalers part ways on noise, where each output is a different mix).
        const double phase = static_cast<double>(rng() % 100) / 10.0;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                y[row * y_pitch + x] = static_cast<std::uint8_t>(
                    126 + 100 * std::sin(x * 0.01 + phase) * std::cos(row * 0.008));
        for (int row = 0; row < ch; ++row)
            for (int x = 0; x < (w + 1) / 2; ++x) {
                u[row * c_pitch + x] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.012 + row * 0.006));
                v[row * c_pitch + x] = static_cast<std::uint8_t>(128 + 100 * std::cos(x * 0.01 - row * 0.012 + phase));
            }
    }

    // A frame over these planes (it owns nothing).
    plat::mpeg::FramePtr frame() const {
        plat::mpeg::FramePtr f = plat::mpeg::make_frame();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = width;
        f->height = height;
        f->colorspace = colorspace;
        f->color_range = AVCOL_RANGE_MPEG;
        f->data[0] = const_cast<std::uint8_t*>(y.data());
        f->data[1] = const_cast<std::uint8_t*>(u.data());
        f->data[2] = const_cast<std::uint8_t*>(v.data());
        f->linesize[0] = y_pitch;
        f->linesize[1] = f->linesize[2] = c_pitch;
        return f;
    }
};

// A frame's pixels as the player's converter gives them, rows packed.
std::vector<std::uint8_t> by_scaler(Scaler& scaler, const AVFrame* frame, int width, int height,
                                    AVPixelFormat format = AV_PIX_FMT_BGRA) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    EXPECT_TRUE(scaler.convert(frame, out.data(), width * 4, width, height, format));
    return out;
}

// libswscale's output (bilinear where the size changes, with the matrix asked for), in rows
// padded as a window's are: its vector code writes whole steps.
std::vector<std::uint8_t> by_swscale(const AVFrame* frame, int width, int height, YuvMatrix matrix,
                                     AVPixelFormat format = AV_PIX_FMT_BGRA) {
    const bool same = width == frame->width && height == frame->height;
    SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                     height, format, same ? SWS_POINT : SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    sws_setColorspaceDetails(sws, sws_getCoefficients(matrix == YuvMatrix::bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601),
                             0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    const int pitch = (width * 4 + 63) / 64 * 64;
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(pitch) * (height + 1));
    std::uint8_t* dst[4] = {padded.data(), nullptr, nullptr, nullptr};
    const int dst_pitch[4] = {pitch, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dst_pitch);
    sws_freeContext(sws);
    std::vector<std::uint8_t> out;
    for (int row = 0; row < height; ++row)
        out.insert(out.end(), padded.begin() + row * pitch, padded.begin() + row * pitch + width * 4);
    return out;
}

// Limited range to RGB, in floating point and rounded once.
struct Matrix {
    double kr, kb;
};
constexpr Matrix kBt601{0.299, 0.114}, kBt709{0.2126, 0.0722};

void exact_pixel(int y8, int u8, int v8, Matrix m, std::uint8_t px[3]) {
    const double y = (y8 - 16) * 255.0 / 219.0, u = (u8 - 128) * 255.0 / 224.0, v = (v8 - 128) * 255.0 / 224.0;
    const double kg = 1 - m.kr - m.kb;
    const double r = y + 2 * (1 - m.kr) * v, b = y + 2 * (1 - m.kb) * u;
    const double g = (y - m.kr * r - m.kb * b) / kg;
    auto byte = [](double x) { return static_cast<std::uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
    px[0] = byte(b), px[1] = byte(g), px[2] = byte(r);
}

std::vector<std::uint8_t> exactly(const Picture420& p, Matrix m, bool bgr) {
    std::vector<std::uint8_t> out;
    for (int row = 0; row < p.height; ++row)
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t bgr3[3];
            exact_pixel(p.y[row * p.y_pitch + x], p.u[row / 2 * p.c_pitch + x / 2], p.v[row / 2 * p.c_pitch + x / 2], m,
                        bgr3);
            const std::uint8_t px[4] = {bgr ? bgr3[0] : bgr3[2], bgr3[1], bgr ? bgr3[2] : bgr3[0], 0xFF};
            out.insert(out.end(), px, px + 4);
        }
    return out;
}

int largest_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// BT.709 pictures go through libswscale, held against it below.
TEST(PictureConvert, CloseToTheExactColoursOnEverySizeAndOrder) {
    struct Case {
        int width, height;
    };
    // Sizes of Video CDs, odd sizes (a last chroma column and row of their own) and pictures
    // narrower than one vector step.
    const Case cases[] = {{352, 240}, {480, 480}, {33, 7}, {17, 2}, {15, 3}, {1, 1}, {2, 2}, {47, 31}};
    unsigned seed = 1;
    for (const Case& c : cases)
        for (AVPixelFormat format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA}) {
                SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (format == AV_PIX_FMT_BGRA ? " BGRX" : " RGBX"));
                const Picture420 p(c.width, c.height, seed++);
                // A guard past the last row's end shows a write beyond the picture.
                std::vector<std::uint8_t> ours(static_cast<std::size_t>(c.width) * c.height * 4 + 64, 0xA5);
                Scaler scaler;
                ASSERT_TRUE(scaler.convert(p.frame().get(), ours.data(), c.width * 4, c.width, c.height, format));
                for (std::size_t i = ours.size() - 64; i < ours.size(); ++i) ASSERT_EQ(ours[i], 0xA5);
                ours.resize(ours.size() - 64);
                EXPECT_LE(largest_difference(ours, exactly(p, kBt601, format == AV_PIX_FMT_BGRA)), 3);
            }
}

// A window's shared image is aligned, a framebuffer's part beside a bar need not be: both get
// the same bytes, tails and odd rows included, and nothing past their rows.
TEST(PictureConvert, AlignedAndUnalignedDestinationsGetTheSameBytes) {
    unsigned seed = 50;
    for (auto [w, h, ow, oh] : {std::tuple{352, 240, 352, 240}, std::tuple{480, 480, 480, 480}, std::tuple{40, 9, 40, 9},
                                std::tuple{8, 3, 8, 3}, std::tuple{480, 480, 640, 480}, std::tuple{30, 10, 43, 17}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " -> " << ow << "x" << oh);
        const Picture420 p(w, h, seed++);
        const int pitch = (ow * 4 + 31) / 32 * 32;
        const std::size_t size = static_cast<std::size_t>(pitch) * oh;
        // One buffer, used at a 32-byte boundary and four bytes past one.
        std::vector<std::uint8_t> storage(size + 64 + 64 + 4, 0xA5);
        const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        std::uint8_t* aligned = storage.data() + ((32 - base % 32) % 32);
        std::vector<std::uint8_t> expected(size + 64, 0xA5);
        Scaler scaler;
        ASSERT_TRUE(scaler.convert(p.frame().get(), expected.data() + 4, pitch, ow, oh, AV_PIX_FMT_BGRA));
        ASSERT_TRUE(scaler.convert(p.frame().get(), aligned, pitch, ow, oh, AV_PIX_FMT_BGRA));
        for (int row = 0; row < oh; ++row)
            ASSERT_TRUE(std::equal(aligned + row * pitch, aligned + row * pitch + ow * 4, expected.data() + 4 + row * pitch))
                << "row " << row;
        for (std::size_t i = size - pitch + ow * 4; i < size + 64; ++i) ASSERT_EQ(aligned[i], 0xA5);
    }
}

// The colours and the scaling the player showed before, through libswscale: on the pictures'
// own sizes, and at the sizes a window shows them at.
TEST(PictureConvert, CloseToLibswscaleAtEverySizeAPictureIsShownAt) {
    struct Case {
        int width, height, shown_width, shown_height;
    };
    const Case cases[] = {
        {352, 240, 352, 240}, {352, 288, 352, 288}, {480, 480, 480, 480}, {720, 576, 720, 576},  // own size
        {480, 480, 640, 480}, {480, 576, 768, 576},                                                // 4:3
        {480, 480, 854, 480}, {480, 576, 1024, 576},                                               // 16:9
        {352, 240, 1280, 960}, {720, 576, 1024, 768}, {352, 288, 1366, 1024},  // maximised, full screen
        {720, 576, 400, 300},                                                  // a small window
    };
    unsigned seed = 100;
    for (const Case& c : cases)
        for (YuvMatrix matrix : {YuvMatrix::bt601, YuvMatrix::bt709}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " -> " << c.shown_width << "x"
                                            << c.shown_height << (matrix == YuvMatrix::bt709 ? " BT.709" : " BT.601"));
            const bool same = c.width == c.shown_width && c.height == c.shown_height;
            Picture420 p(c.width, c.height, seed++, same ? Fill::legal : Fill::smooth);
            p.colorspace = matrix == YuvMatrix::bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
            const plat::mpeg::FramePtr frame = p.frame();
            Scaler scaler;
            // Stretched, the two bilinear scalers sample at slightly other places (libyuv lines
            // up the edges, libswscale the pixel centres, and each reads chroma its own way):
            // on gentle gradients that is a few steps more.
            EXPECT_LE(largest_difference(by_scaler(scaler, frame.get(), c.shown_width, c.shown_height),
                                         by_swscale(frame.get(), c.shown_width, c.shown_height, matrix)),
                      same ? 3 : 7);
        }
}

TEST(PictureConvert, BlackWhiteAndPrimariesLandOnTheirValues) {
    struct Case {
        AVColorSpace colorspace;
        std::uint8_t y, u, v;
        int b, g, r;
    };
    // Limited-range black and white, and the colour bars' red, green and blue in each matrix.
    const Case cases[] = {{AVCOL_SPC_UNSPECIFIED, 16, 128, 128, 0, 0, 0},
                          {AVCOL_SPC_UNSPECIFIED, 235, 128, 128, 255, 255, 255},
                          {AVCOL_SPC_UNSPECIFIED, 81, 90, 240, 0, 0, 255},
                          {AVCOL_SPC_UNSPECIFIED, 145, 54, 34, 0, 255, 0},
                          {AVCOL_SPC_UNSPECIFIED, 41, 240, 110, 255, 0, 0},
                          {AVCOL_SPC_BT709, 16, 128, 128, 0, 0, 0},
                          {AVCOL_SPC_BT709, 235, 128, 128, 255, 255, 255},
                          {AVCOL_SPC_BT709, 63, 102, 240, 0, 0, 255},
                          {AVCOL_SPC_BT709, 173, 42, 26, 0, 255, 0},
                          {AVCOL_SPC_BT709, 32, 240, 118, 255, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.u) << "," << int(c.v) << " in "
                                        << av_color_space_name(c.colorspace));
        Picture420 p(32, 2, 0);
        p.colorspace = c.colorspace;
        std::fill(p.y.begin(), p.y.end(), c.y);
        std::fill(p.u.begin(), p.u.end(), c.u);
        std::fill(p.v.begin(), p.v.end(), c.v);
        Scaler scaler;
        // At the picture's size and stretched: a flat picture stays flat.
        for (auto [w, h] : {std::pair{32, 2}, std::pair{43, 3}}) {
            const std::vector<std::uint8_t> out = by_scaler(scaler, p.frame().get(), w, h);
            for (std::size_t i = 0; i < out.size(); i += 4) {
                // libyuv's vector code holds BT.601's blue factor (2.018) at 2.0: pure blue is 251.
                ASSERT_NEAR(out[i], c.b, 4);
                ASSERT_NEAR(out[i + 1], c.g, 3);
                ASSERT_NEAR(out[i + 2], c.r, 3);
            }
        }
    }
}

// A shrunk picture is converted and scaled a band of rows at a time: it must be the very
// picture one whole conversion and one whole scaling give, whatever the rows each band reads
// (down by less and more than half, by two and four, odd sizes).
TEST(PictureConvert, ShrunkBandsGiveWhatOneWholePassGives) {
    struct Case {
        int width, height, shown_width, shown_height;
    };
    const Case cases[] = {{720, 576, 400, 300}, {720, 576, 360, 288}, {720, 576, 180, 144},
                          {720, 576, 100, 60},  {64, 480, 64, 37},    {480, 480, 640, 400}};
    unsigned seed = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " -> " << c.shown_width << "x"
                                        << c.shown_height);
        const Picture420 p(c.width, c.height, seed++);
        Scaler scaler;
        const std::vector<std::uint8_t> ours = by_scaler(scaler, p.frame().get(), c.shown_width, c.shown_height);
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(c.width) * c.height * 4);
        libyuv::I420ToARGBMatrix(p.y.data(), p.y_pitch, p.u.data(), p.c_pitch, p.v.data(), p.c_pitch, whole.data(),
                                 c.width * 4, &libyuv::kYuvI601Constants, c.width, c.height);
        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(c.shown_width) * c.shown_height * 4);
        libyuv::ARGBScale(whole.data(), c.width * 4, c.width, c.height, scaled.data(), c.shown_width * 4,
                          c.shown_width, c.shown_height, libyuv::kFilterBox);
        EXPECT_EQ(ours, scaled);
    }
}

// An enlarged picture has its planes stretched and converted a band of rows at a time, by a
// row filter of our own: it must be what libyuv's own plane scaler and one whole conversion
// give, on noise (every output a different mix), in both byte orders, at the sizes pictures
// are shown at and at odd ones (a row shorter than one filter step, a last chroma column).
// Not at exactly twice the size, where libyuv samples at the pixel centres instead.
TEST(PictureConvert, EnlargedPicturesAreLibyuvsStretchedPlanesConverted) {
    if (!plat::mpeg::PlaneStretch::available()) GTEST_SKIP() << "no AVX2: enlarged pictures take the shrinking path";
    struct Case {
        int width, height, shown_width, shown_height;
    };
    const Case cases[] = {{480, 480, 640, 480}, {480, 576, 768, 576}, {480, 480, 854, 480}, {720, 576, 1024, 768},
                          {352, 240, 703, 481}, {352, 240, 1366, 1024}, {352, 288, 352, 576}, {33, 17, 100, 71},
                          {5, 3, 47, 9},        {1, 1, 3, 2},          {31, 31, 32, 32}};
    unsigned seed = 300;
    for (const Case& c : cases)
        for (AVPixelFormat format : {AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " -> " << c.shown_width << "x"
                                            << c.shown_height << (format == AV_PIX_FMT_BGRA ? " BGRX" : " RGBX"));
            const Picture420 p(c.width, c.height, seed++);
            Scaler scaler;
            const std::vector<std::uint8_t> ours =
                by_scaler(scaler, p.frame().get(), c.shown_width, c.shown_height, format);
            const int cw = (c.shown_width + 1) / 2, ch = (c.shown_height + 1) / 2;
            std::vector<std::uint8_t> y(static_cast<std::size_t>(c.shown_width) * c.shown_height);
            std::vector<std::uint8_t> u(static_cast<std::size_t>(cw) * ch), v(u.size());
            libyuv::I420Scale(p.y.data(), p.y_pitch, p.u.data(), p.c_pitch, p.v.data(), p.c_pitch, c.width, c.height,
                              y.data(), c.shown_width, u.data(), cw, v.data(), cw, c.shown_width, c.shown_height,
                              libyuv::kFilterBilinear);
            std::vector<std::uint8_t> theirs(static_cast<std::size_t>(c.shown_width) * c.shown_height * 4);
            const bool bgr = format == AV_PIX_FMT_BGRA;
            libyuv::I420ToARGBMatrix(y.data(), c.shown_width, bgr ? u.data() : v.data(), cw, bgr ? v.data() : u.data(),
                                     cw, theirs.data(), c.shown_width * 4,
                                     bgr ? &libyuv::kYuvI601Constants : &libyuv::kYvuI601Constants, c.shown_width,
                                     c.shown_height);
            EXPECT_EQ(ours, theirs);
        }
}

// Which of libyuv's rows convert (the faster of its AVX2 and SSSE3 ones is kept at the first
// picture) must not show: both give the same bytes, at the pictures' own sizes and enlarged.
TEST(PictureConvert, LibyuvsWideAndNarrowRowsGiveTheSameBytes) {
    plat::mpeg::choose_libyuv_rows();  // made before the flags are set here, not in between
    const int kept = libyuv::TestCpuFlag(-1);
    if (!plat::mpeg::cpu_has_avx2()) GTEST_SKIP() << "no AVX2 rows to choose between";
    unsigned seed = 400;
    for (auto [w, h, ow, oh] : {std::tuple{352, 240, 352, 240}, std::tuple{480, 480, 480, 480},
                                std::tuple{47, 31, 47, 31}, std::tuple{480, 480, 640, 480}, std::tuple{720, 576, 999, 749}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " -> " << ow << "x" << oh);
        const Picture420 p(w, h, seed++);
        libyuv::SetCpuFlags(kept | libyuv::kCpuHasAVX2);
        Scaler wide_scaler;
        const std::vector<std::uint8_t> wide = by_scaler(wide_scaler, p.frame().get(), ow, oh);
        libyuv::SetCpuFlags(kept & ~libyuv::kCpuHasAVX2);
        Scaler narrow_scaler;
        const std::vector<std::uint8_t> narrow = by_scaler(narrow_scaler, p.frame().get(), ow, oh);
        libyuv::SetCpuFlags(kept);
        EXPECT_EQ(wide, narrow);
    }
}

// One converter for a window through all its sizes: back at the picture's own size after a
// scaled one, and at its own matrix after a picture of the other, it gives what a fresh one does.
TEST(PictureConvert, AKeptConverterGivesWhatAFreshOneGives) {
    Picture420 p(64, 48, 7);
    Picture420 q(64, 48, 8);
    q.colorspace = AVCOL_SPC_BT709;
    Scaler kept;
    const std::vector<std::uint8_t> same = by_scaler(kept, p.frame().get(), 64, 48);
    by_scaler(kept, p.frame().get(), 128, 96);
    by_scaler(kept, q.frame().get(), 128, 96);
    Scaler fresh;
    EXPECT_EQ(by_scaler(kept, p.frame().get(), 64, 48), same);
    EXPECT_EQ(by_scaler(kept, q.frame().get(), 128, 96), by_scaler(fresh, q.frame().get(), 128, 96));
}

// --- streams ffmpeg wrote ------------------------------------------------------------------

class Tmp {
public:
    Tmp() {
        char name[] = "/tmp/vornet-matrix-XXXXXX";
        dir_ = mkdtemp(name) ? name : "";
    }
    ~Tmp() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// A few MPEG-2 pictures of ffmpeg's colour test picture, with the flags given.
bool make_clip(const std::string& path, const std::string& flags) {
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                            "testsrc2=size=480x480:rate=25:duration=0.12 -c:v mpeg2video -q:v 2 -pix_fmt yuv420p " +
                            flags + " -f mpeg2video '" + path + "'";
    return std::system(cmd.c_str()) == 0;
}

// The first picture of an MPEG-2 elementary stream, decoded by libavcodec.
plat::mpeg::FramePtr first_picture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    plat::mpeg::CodecContextPtr ctx(avcodec_alloc_context3(codec));
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    plat::mpeg::FramePtr frame = plat::mpeg::make_frame();
    plat::mpeg::PacketPtr packet = plat::mpeg::make_packet();
    bool got = false;
    if (ctx && parser && avcodec_open2(ctx.get(), codec, nullptr) == 0) {
        const std::size_t size = bytes.size() - AV_INPUT_BUFFER_PADDING_SIZE;
        std::size_t at = 0;
        // The parser is fed the whole stream, then flushed; the decoder likewise.
        while (!got) {
            std::uint8_t* data = nullptr;
            int data_size = 0;
            const int used = av_parser_parse2(parser, ctx.get(), &data, &data_size, bytes.data() + at,
                                              static_cast<int>(size - at), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            at += used;
            if (data_size > 0) {
                packet->data = data;
                packet->size = data_size;
                avcodec_send_packet(ctx.get(), packet.get());
            } else if (at >= size) {
                avcodec_send_packet(ctx.get(), nullptr);
            }
            got = avcodec_receive_frame(ctx.get(), frame.get()) == 0;
            if (!got && at >= size && data_size == 0) {
                got = avcodec_receive_frame(ctx.get(), frame.get()) == 0;
                break;
            }
        }
    }
    if (parser) av_parser_close(parser);
    return got ? std::move(frame) : nullptr;
}

// A stream flagged BT.709 in its sequence display extension is shown with BT.709; the same
// picture unflagged (as every Video CD is) with BT.601.
TEST(PictureConvert, TheStreamsColourFlagChoosesTheMatrix) {
    Tmp tmp;
    ASSERT_FALSE(tmp.dir().empty());
    struct Case {
        const char* name;
        const char* flags;
        YuvMatrix matrix;
    };
    const Case cases[] = {{"flagged.m2v", "-colorspace bt709 -color_primaries bt709 -color_trc bt709", YuvMatrix::bt709},
                          {"unflagged.m2v", "", YuvMatrix::bt601}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.dir() + "/" + c.name;
        ASSERT_TRUE(make_clip(path, c.flags));
        const plat::mpeg::FramePtr frame = first_picture(path);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(plat::mpeg::matrix_of(frame.get()), c.matrix);
        const YuvMatrix other = c.matrix == YuvMatrix::bt709 ? YuvMatrix::bt601 : YuvMatrix::bt709;
        Scaler scaler;
        const std::vector<std::uint8_t> ours = by_scaler(scaler, frame.get(), 480, 480);
        EXPECT_LE(largest_difference(ours, by_swscale(frame.get(), 480, 480, c.matrix)), 3);
        // The test picture's colours are far apart in the two matrices.
        EXPECT_GT(largest_difference(ours, by_swscale(frame.get(), 480, 480, other)), 10);
    }
}

}  // namespace
