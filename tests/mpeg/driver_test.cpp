/*
 * Drives the MCI devices through their command strings on the headless platform and measures what
 * they play and show. SetUp makes a window that send() names in each command, so a notice comes
 * back to NoticeProc, which finds the running test through g_current and records the code with its
 * time. Time passes for the devices in wait_notice and pump, which run the platform for a while.
 * The functions at the end judge recorded sound by frequency and level, and pictures by their
 * distance from a frame that the ffmpeg program decodes.
 */
#include "tests/mpeg/driver_test.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/audio_out.h"
#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"
#include "platform/host.h"
#include "platform/mci_device.h"

using namespace win;

namespace mpegtest {

namespace {
// A window procedure is a plain function with no object of its own, so it finds the test here.
// Null outside a test, when notices and characters are dropped.
DriverTest* g_current = nullptr;

LRESULT NoticeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // The wParam of the message is the result code. The device in lParam is not kept, so notices
    // of two devices could not be told apart.
    if (m == MM_MCINOTIFY && g_current) g_current->notices_push(w);
    if (m == WM_CHAR && g_current) g_current->typed += static_cast<char>(w);
    return DefWindowProc(h, m, w, l);
}
}  // namespace

void DriverTest::SetUp() {
    PlatformTest::SetUp();
    // Tests compare the times of notices with lengths of sound, which needs time to pass at its
    // real pace.
    plat::headless::use_real_clock(true);
    g_current = this;
    // The player's own driver, registered as the player registers it.
    const std::string drv = windir + "/TAVEN32.DRV";
    // Not a loadable driver, just a file of one word for the entries in system.ini to name.
    vtest::write_file(drv, "driver");
    WritePrivateProfileString("MCI", "DUZIRadade", drv.c_str(), "system.ini");
    WritePrivateProfileString("MCI", "DODEdevav", (drv + " CDI/VCD").c_str(), "system.ini");
    WNDCLASS wc;
    wc.lpfnWndProc = NoticeProc;
    wc.lpszClassName = "MpegTestNotice";
    RegisterClass(&wc);
    notice_window = CreateWindow("MpegTestNotice", "notice", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    // Sound recorded by an earlier test would otherwise count for this one.
    plat::headless_clear_played_samples();
}

void DriverTest::notices_push(WPARAM code) { notices.push_back({code, plat::now_ms()}); }

// Devices are closed while the discs they read are still mounted. g_current is cleared before the
// base takes the platform down, so a late message cannot reach a test that is ending.
void DriverTest::TearDown() {
    plat::close_all_mci_devices();
    plat::unmount_all();
    g_current = nullptr;
    PlatformTest::TearDown();
}

std::string DriverTest::fixture(const std::string& name) {
    const char* dir = std::getenv("VORNET_FIXTURES");
    std::string path = std::string(dir ? dir : "") + "/" + name;
    if (!std::filesystem::exists(path)) {
        // ASSERT needs a function that returns nothing, so this records the failure and the caller
        // goes on with an empty path.
        ADD_FAILURE() << "fixture missing: " << path << " (run the vcd_fixtures_build test first)";
        return {};
    }
    return path;
}

char DriverTest::mount(const std::string& image) {
    plat::MountResult r = plat::mount_source(fixture(image));
    EXPECT_TRUE(r) << r.error;
    return r.letter();
}

MCIERROR DriverTest::send(const std::string& command, std::string* reply) {
    // Zeroed, so a command that writes no reply gives an empty string.
    char buf[256] = {};
    MCIERROR e = mciSendString(command.c_str(), buf, sizeof buf, notice_window);
    if (reply) *reply = buf;
    return e;
}

// An error marks the test as failed but does not stop it; the caller still gets whatever reply
// there was.
std::string DriverTest::reply_of(const std::string& command) {
    std::string r;
    MCIERROR e = send(command, &r);
    EXPECT_EQ(e, 0u) << command << ": " << error_text(e);
    return r;
}

// A reply that is not a number gives 0.
long DriverTest::number_of(const std::string& command) { return std::strtol(reply_of(command).c_str(), nullptr, 10); }

std::string DriverTest::error_text(MCIERROR e) {
    char buf[256] = {};
    mciGetErrorString(e, buf, sizeof buf);
    return buf;
}

// Waits for a notice later than the call. One that has already arrived is not counted, so nothing
// that lets time pass should stand between the play and this wait if the play could end in it.
bool DriverTest::wait_notice(std::uint32_t timeout_ms) {
    const std::size_t before = notices.size();
    // The time left is taken as a signed difference, which stays right when the 32-bit clock
    // wraps: an end of 0x10 seen from 0xFFFFFFF0 leaves 32 ms.
    const std::uint32_t end = plat::now_ms() + timeout_ms;
    while (notices.size() == before && static_cast<std::int32_t>(end - plat::now_ms()) > 0) plat::run_for(10);
    return notices.size() > before;
}

void DriverTest::pump(std::uint32_t ms) { plat::run_for(ms); }

HWND DriverTest::make_window(int w, int h) {
    HWND hwnd = CreateWindow("MpegTestNotice", "video", WS_POPUP | WS_VISIBLE, 0, 0, w, h, 0, 0, 0, nullptr);
    return hwnd;
}

double tone_frequency(const std::vector<std::int16_t>& s, int channel, int rate) {
    // Rising zero crossings over the span between the first and the last one.
    long first = -1, last = -1, count = 0;
    const long frames = static_cast<long>(s.size() / 2);
    for (long i = 1; i < frames; ++i) {
        if (s[2 * (i - 1) + channel] < 0 && s[2 * i + channel] >= 0) {
            // The first crossing only opens the span, so count is the number of whole periods from
            // first to last.
            if (first < 0) first = i;
            else ++count;
            last = i;
        }
    }
    // Silence, or a single crossing, has no period to measure and gives 0.
    if (count == 0 || last <= first) return 0;
    return static_cast<double>(count) * rate / static_cast<double>(last - first);
}

double rms(const std::vector<std::int16_t>& s, int channel) {
    double sum = 0;
    const std::size_t frames = s.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) sum += double(s[2 * i + channel]) * s[2 * i + channel];
    return frames ? std::sqrt(sum / frames) : 0;
}

std::vector<std::int16_t> middle(const std::vector<std::int16_t>& s, double keep) {
    const std::size_t frames = s.size() / 2;
    // Frames dropped at each end: of 1000 frames with keep 0.5, 250 go on either side. Cutting
    // twice that many samples keeps left and right in step.
    const auto cut = static_cast<std::size_t>(frames * (1 - keep) / 2);
    if (frames < 4 || cut * 2 >= frames) return {};
    return std::vector<std::int16_t>(s.begin() + 2 * cut, s.end() - 2 * cut);
}

double psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int sh : {0, 8, 16}) {
            // The shifts pick the three colour bytes; the top byte of the pixel is ignored.
            const double d = double((a[i] >> sh) & 0xFF) - double((b[i] >> sh) & 0xFF);
            se += d * d;
        }
    const double mse = se / (a.size() * 3.0);
    // Equal pictures would divide by zero, so they get a fixed 99 dB. A mean squared error of 1
    // gives about 48 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<std::uint32_t> ffmpeg_frame(const std::string& file, double seconds, double slack, int width,
                                        int height) {
    // The picture is picked by its index among ffprobe's timestamps: ffmpeg's own -ss on a
    // program stream may start a few pictures late (after the next keyframe), and its filters
    // see timestamps moved onto the output's frame grid.
    char cmd[2048];
    std::snprintf(cmd, sizeof cmd,
                  "ffprobe -v error -show_entries format=start_time -select_streams v:0 "
                  "-show_entries frame=best_effort_timestamp_time -of csv=p=0 '%s'",
                  file.c_str());
    FILE* p = popen(cmd, "r");
    if (!p) return {};
    std::vector<double> times;
    double start = -1;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        double t = 0;
        // Lines that do not begin with a number are skipped.
        if (std::sscanf(line, "%lf", &t) != 1) continue;
        times.push_back(t);
    }
    pclose(p);
    if (times.empty()) return {};
    start = times.back();  // the format's start time comes last
    times.pop_back();
    int index = -1;
    // Picks the first picture no earlier than the wanted time less the slack, counted from the
    // start time of the file, since timestamps need not begin at 0.
    for (std::size_t i = 0; i < times.size(); ++i)
        if (times[i] - start >= seconds - slack) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0) return {};
    // The backslash reaches ffmpeg, whose filter syntax would otherwise take the comma as the
    // start of the next filter. Passthrough keeps the chosen picture from being repeated or
    // dropped to fit a frame rate.
    std::snprintf(cmd, sizeof cmd,
                  "ffmpeg -hide_banner -loglevel error -nostdin -i '%s' -vf \"select=eq(n\\,%d),scale=%d:%d\" "
                  "-vsync passthrough -frames:v 1 -f rawvideo -pix_fmt bgr0 -",
                  file.c_str(), index, width, height);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    p = popen(cmd, "r");
    if (!p) return {};
    const std::size_t got = std::fread(out.data(), 4, out.size(), p);
    pclose(p);
    // A short read means that ffmpeg failed or gave no whole picture; an empty result then scores
    // 0 in psnr.
    if (got != out.size()) return {};
    // Clears the padding byte, so that pixels can be compared as whole numbers.
    for (auto& px : out) px &= 0x00FFFFFF;
    return out;
}

}  // namespace mpegtest
