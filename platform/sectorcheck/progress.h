// A one-line progress bar on standard error, redrawn in place: the share done, the rate, the
// time left, and on a drive its read speed in multiples of a CD's 75 sectors a second.
#pragma once

#include <chrono>
#include <cstdint>

namespace plat::sectorcheck {

class ProgressBar {
public:
    ProgressBar(std::int64_t total, bool device);
    // Redraws when a quarter of a second has passed since the last drawing.
    void update(std::int64_t done);
    // Clears the line.
    ~ProgressBar();

private:
    using Clock = std::chrono::steady_clock;
    std::int64_t total_;
    bool device_;
    Clock::time_point start_, last_;
};

}  // namespace plat::sectorcheck
