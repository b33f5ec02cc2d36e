#include "platform/devices/mpeg/libyuv_rows.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include <libyuv/convert_argb.h>
#include <libyuv/cpu_id.h>

namespace plat::mpeg {

namespace {

constexpr int kWidth = 720, kRows = 16;

struct Band {
    std::vector<std::uint8_t> y, u, v, out;
    Band() : y(kWidth * kRows), u(kWidth / 2 * kRows / 2), v(u.size()), out(kWidth * 4 * kRows) {
        // Not flat: some conversions take a shortcut on equal neighbours.
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<std::uint8_t>(i * 7 + i / kWidth);
        for (std::size_t i = 0; i < u.size(); ++i) u[i] = v[u.size() - 1 - i] = static_cast<std::uint8_t>(i * 13);
    }
    // The best of a few runs, in nanoseconds.
    double best_of(int runs) {
        double best = 1e18;
        for (int r = 0; r < runs; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            libyuv::I420ToARGBMatrix(y.data(), kWidth, u.data(), kWidth / 2, v.data(), kWidth / 2, out.data(),
                                     kWidth * 4, &libyuv::kYuvI601Constants, kWidth, kRows);
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
        }
        return best;
    }
};

void choose() {
    // Nothing to choose without both (libyuv leaves out what LIBYUV_DISABLE_AVX2 and the like
    // tell it to).
    if (!libyuv::TestCpuFlag(libyuv::kCpuHasAVX2) || !libyuv::TestCpuFlag(libyuv::kCpuHasSSSE3)) return;
    const int all = libyuv::TestCpuFlag(-1);
    const int without_avx2 = all & ~(libyuv::kCpuHasAVX2 | libyuv::kCpuHasAVX512BW | libyuv::kCpuHasAVX512VL |
                                     libyuv::kCpuHasAVX512VNNI | libyuv::kCpuHasAVX512VBMI |
                                     libyuv::kCpuHasAVX512VBMI2 | libyuv::kCpuHasAVX512VBITALG |
                                     libyuv::kCpuHasAVX512VPOPCNTDQ);
    Band band;
    double wide = 1e18, narrow = 1e18;
    // In turns, so that a clock that speeds up on the way weighs on both.
    for (int round = 0; round < 4; ++round) {
        libyuv::SetCpuFlags(all);
        wide = std::min(wide, band.best_of(3));
        libyuv::SetCpuFlags(without_avx2);
        narrow = std::min(narrow, band.best_of(3));
    }
    // The narrow rows only when clearly faster.
    libyuv::SetCpuFlags(narrow < 0.85 * wide ? without_avx2 : all);
}

}  // namespace

void choose_libyuv_rows() {
    static std::once_flag once;
    std::call_once(once, choose);
}

}  // namespace plat::mpeg
