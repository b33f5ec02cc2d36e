// What one shown picture costs to convert, into a window-sized buffer: the player's converter
// beside libswscale's bilinear scaler, at the source size and at the sizes Video CD and Super
// Video CD pictures are shown at (4:3 stretches, full screen).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/devices/mpeg/scaler.h"

namespace {

struct Sizes {
    int in_w, in_h, out_w, out_h;
};

// in, out: 352x240, 480x480 shown at their own size and stretched to 4:3, 480x576 to 4:3,
// 720x576 full screen on 1024x768.
const Sizes kSizes[] = {{352, 240, 352, 240}, {480, 480, 480, 480}, {480, 480, 640, 480},
                        {480, 576, 768, 576}, {720, 576, 1024, 768}};

struct Source {
    plat::mpeg::FramePtr frame = plat::mpeg::make_frame();
    explicit Source(int w, int h) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = w;
        frame->height = h;
        av_frame_get_buffer(frame.get(), 64);
        std::mt19937 rng(1);
        for (int p = 0; p < 3; ++p) {
            const int rows = p ? (h + 1) / 2 : h;
            for (int i = 0; i < frame->linesize[p] * rows; ++i) frame->data[p][i] = static_cast<std::uint8_t>(rng());
        }
    }
};

void set_label(benchmark::State& state, const Sizes& s) {
    state.SetLabel(std::to_string(s.in_w) + "x" + std::to_string(s.in_h) + " -> " + std::to_string(s.out_w) + "x" +
                   std::to_string(s.out_h));
}

void BM_Scaler(benchmark::State& state) {
    const Sizes& s = kSizes[state.range(0)];
    Source src(s.in_w, s.in_h);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s.out_w) * s.out_h * 4 + 64);
    plat::mpeg::Scaler scaler;
    for (auto _ : state) scaler.convert(src.frame.get(), out.data(), s.out_w * 4, s.out_w, s.out_h, AV_PIX_FMT_BGRA);
    set_label(state, s);
}
BENCHMARK(BM_Scaler)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// libswscale as the player used it before: bilinear where the size changes.
void BM_Swscale(benchmark::State& state) {
    const Sizes& s = kSizes[state.range(0)];
    Source src(s.in_w, s.in_h);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s.out_w) * s.out_h * 4 + 64);
    const bool same = s.in_w == s.out_w && s.in_h == s.out_h;
    SwsContext* sws = sws_getContext(s.in_w, s.in_h, AV_PIX_FMT_YUV420P, s.out_w, s.out_h, AV_PIX_FMT_BGRA,
                                     same ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
    int strides[4] = {s.out_w * 4, 0, 0, 0};
    for (auto _ : state) sws_scale(sws, src.frame->data, src.frame->linesize, 0, s.in_h, planes, strides);
    sws_freeContext(sws);
    set_label(state, s);
}
BENCHMARK(BM_Swscale)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
