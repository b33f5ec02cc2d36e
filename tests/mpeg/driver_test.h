// The base of the MPEG driver's tests: the real driver opened through system.ini on the headless
// backend with the real clock, a window that records MM_MCINOTIFY, fixture paths, and helpers
// to look at what reached the screen and the sound sink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/support/platform_test.h"

namespace mpegtest {

struct Notice {
    win::WPARAM code = 0;
    std::uint32_t at_ms = 0;
};

class DriverTest : public vtest::PlatformTest {
public:
    void notices_push(win::WPARAM code);

protected:
    void SetUp() override;
    void TearDown() override;

    // A fixture file (disc image or clip); the test is skipped when the set was not built.
    std::string fixture(const std::string& name);
    // Mounts a fixture disc image; returns its drive letter.
    char mount(const std::string& image);

    // Sends a command with the notice window as callback.
    win::MCIERROR send(const std::string& command, std::string* reply = nullptr);
    std::string reply_of(const std::string& command);
    long number_of(const std::string& command);
    std::string error_text(win::MCIERROR e);

    // Runs the message loop until a notice arrives (true) or the time is up.
    bool wait_notice(std::uint32_t timeout_ms);
    // Runs the message loop for a while.
    void pump(std::uint32_t ms);
    // A borderless window whose client area is w x h.
    win::HWND make_window(int w, int h);

    std::vector<Notice> notices;
    win::HWND notice_window = 0;

public:
    std::string typed;  // characters the notice window received
};

// Sound analysis over interleaved stereo samples.
double tone_frequency(const std::vector<std::int16_t>& samples, int channel, int rate);
double rms(const std::vector<std::int16_t>& samples, int channel);
// The middle part of a recording, away from the edges of the tone.
std::vector<std::int16_t> middle(const std::vector<std::int16_t>& samples, double keep);

double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
// ffmpeg's own decode of the first picture from `seconds` - `slack` on (seconds from the start
// of the stream), as XRGB8888.
std::vector<std::uint32_t> ffmpeg_frame(const std::string& file, double seconds, double slack, int width,
                                        int height);

}  // namespace mpegtest
