/*
 * Draws a terminal progress line with the average rate since construction. Each redraw returns the
 * cursor, clears the row and prints no newline, so update keeps reusing one row until the
 * destructor wipes it.
 */
#include "platform/sectorcheck/progress.h"

#include <cstdio>

namespace plat::sectorcheck {

// A total below 1 becomes 1 because update divides by it. last_ starts a second in the past so
// that the first update passes the 250 ms gate.
ProgressBar::ProgressBar(std::int64_t total, bool device)
    : total_(total > 0 ? total : 1), device_(device), start_(Clock::now()), last_(start_ - std::chrono::seconds(1)) {}

void ProgressBar::update(std::int64_t done) {
    const Clock::time_point now = Clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(kWidth * done / total_);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = 0;
    char left[32] = "--:--";
    if (rate > 0) {
        // Rounds to the nearest second: 4500 sectors left at 600 a second is 7.5, shown as 0:08.
        const long s = static_cast<long>(static_cast<double>(total_ - done) / rate + 0.5);
        std::snprintf(left, sizeof left, "%ld:%02ld", s / 60, s % 60);
    }
    char speed[32] = "";
    if (device_) std::snprintf(speed, sizeof speed, "  %.1fx", rate / 75.0);
    std::fprintf(stderr, "\r\033[K[%s] %3d%%  %.0f sectors/s%s  %s left", bar, static_cast<int>(100 * done / total_), rate,
                 speed, left);
    std::fflush(stderr);
}

ProgressBar::~ProgressBar() {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

}  // namespace plat::sectorcheck
