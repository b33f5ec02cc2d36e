// A long random session on the panel and the video window: clicks, drags, keys, the passing of
// time and the device's notices, against a file and against a whole disc. The device answers
// its status queries like a player would and now and then refuses a command. Nothing may crash
// or hang, and the transport flags must never say playing and paused at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "app/app.h"
#include "app/state.h"
#include "panel/panel.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "platform/mci_testing.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;

// A device that keeps a position inside its length and a current track, seeks where it is told
// and refuses one command in `refuse_one_in`.
class SimDevice {
public:
    explicit SimDevice(std::mt19937& rng) : rng_(rng) {
        plat::set_mci_interceptor([this](const std::string& c, std::string& r, HWND cb) { return answer(c, r, cb); });
    }
    ~SimDevice() { plat::set_mci_interceptor(nullptr); }

    int32_t length_ms = 3600000;
    int16_t tracks = 8;
    int refuse_one_in = 200;
    long commands = 0;

private:
    MCIERROR answer(const std::string& c, std::string& reply, HWND) {
        ++commands;
        reply.clear();
        // The clock moves the position on between queries.
        position_ = std::min<int64_t>(length_ms, position_ + std::uniform_int_distribution<int>(0, 5000)(rng_));
        if (c.rfind("status mcidrv length", 0) == 0) {
            reply = std::to_string(rng_() % 50 == 0 ? 0 : length_ms);  // now and then a medium without length
        } else if (c.rfind("status mcidrv position", 0) == 0) {
            reply = std::to_string(position_);
        } else if (c.rfind("status mcidrv current track", 0) == 0) {
            reply = std::to_string(track_);
        } else if (c.rfind("status cdda number of tracks", 0) == 0) {
            reply = std::to_string(tracks);
        } else if (c.rfind("seek mcidrv to ", 0) == 0) {
            const std::string to = c.substr(15);
            if (to.rfind("start", 0) == 0) position_ = 0;
            else if (to.rfind("end", 0) == 0) position_ = length_ms;
            else {
                const long v = std::strtol(to.c_str(), nullptr, 10);
                position_ = std::clamp<int64_t>(v, 0, length_ms);
                track_ = static_cast<int16_t>(std::clamp<long>(v, 0, tracks));
            }
        }
        if (c.rfind("close", 0) == 0 || c.rfind("stop", 0) == 0) return 0;
        if (std::uniform_int_distribution<int>(1, refuse_one_in)(rng_) == 1) return MCIERR_HARDWARE;
        return 0;
    }

    std::mt19937& rng_;
    int64_t position_ = 0;
    int16_t track_ = 0;
};

class Soak : public PanelTest {
protected:
    // Dispatches what is ready; a WM_QUIT (Power) is counted and the session goes on.
    void Pump() {
        MSG m;
        for (int n = 0; PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++n) {
            ASSERT_LT(n, 100000) << "the queue never empties";
            if (m.message == WM_QUIT) {
                ++quits;
                continue;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    void Reopen(bool whole_disc) {
        if (File_Loaded || Disc_Opened) return;
        whole_disc ? OpenWholeDisc(7) : OpenFile(3600000);
        if (!hWND_video || !IsWindow(hWND_video)) MakeVideoWindow();
    }

    int quits = 0;
};

const char kKeys[] = "0123456789 +-=_bBcCeEfFhHlLmMnNpPrRsSwWqxz\r\t\x1b";
const char kCtrlLetters[] = "acfimorwxe";

TEST_F(Soak, HundredThousandRandomEvents) {
    // A failure names its seed; VORNET_SOAK_SEED replays it.
    const char* fixed = std::getenv("VORNET_SOAK_SEED");
    const unsigned seed = fixed ? static_cast<unsigned>(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    mci.reset();
    SimDevice device(rng);
    plat::headless::set_screen(640, 480);  // full screen costs less to reallocate
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    // A dialog (About) opened by the session is closed with Esc from a timer, which its modal
    // loop keeps running.
    SetTimer(panel, 98, 700, [](HWND, UINT, UINT, DWORD) {
        const HWND active = GetActiveWindow();
        if (active && active != hWND_panel && active != hWND_video) plat::headless::type(active, 27);
    });
    bool whole_disc = false;
    constexpr int kEvents = 100000;
    for (int i = 0; i < kEvents; ++i) {
        if (i % 5000 == 0) whole_disc = !whole_disc;
        if (i % 40 == 0) Reopen(whole_disc);
        const HWND target = pick(4) == 0 && hWND_video && IsWindow(hWND_video) ? hWND_video : panel;
        switch (pick(10)) {
            case 0:
            case 1:
            case 2: {  // a click, sometimes released elsewhere
                const int x = pick(480) - 20, y = pick(140) - 20;
                plat::headless::mouse(panel, plat::MouseKind::left_down, x, y, pick(4) == 0, pick(4) == 0);
                Pump();
                if (pick(3) == 0) {
                    plat::headless::mouse(panel, plat::MouseKind::move, pick(480) - 20, pick(140) - 20);
                    Pump();
                }
                plat::headless::mouse(panel, plat::MouseKind::left_up, pick(3) ? x : pick(480) - 20, y, pick(4) == 0,
                                      pick(4) == 0);
                break;
            }
            case 3: {  // a drag: of the knob (from where it is) or of anything
                const bool knob = pick(2) == 0;
                const int x = knob ? 59 + Knob_Offset : pick(442), y = knob ? 63 : pick(100);
                plat::headless::mouse(panel, plat::MouseKind::left_down, x, y);
                Pump();
                for (int k = pick(6); k >= 0; --k) {
                    plat::headless::mouse(panel, plat::MouseKind::move, pick(300), pick(120) - 10);
                    Pump();
                }
                plat::headless::mouse(panel, plat::MouseKind::left_up, pick(300), pick(100));
                // A dragged panel comes back, so later clicks still find it.
                Pump();
                if (pick(8) == 0) SetWindowPos(panel, 0, 50, 50, 442, 100, SWP_NOZORDER);
                break;
            }
            case 4:
            case 5:
                plat::headless::type(target, kKeys[pick(sizeof kKeys - 1)]);
                break;
            case 6:
                if (pick(3) == 0) plat::headless::type(target, kCtrlLetters[pick(sizeof kCtrlLetters - 1)], true);
                else plat::headless::type(target, kKeys[pick(sizeof kKeys - 1)]);
                break;
            case 7: {  // the device's notices
                static const WPARAM codes[] = {1, 2, 4, 8, 16, 3};
                PostMessage(panel, MM_MCINOTIFY, codes[pick(6)], 1);
                break;
            }
            case 8:  // time passes: timers run
                plat::headless::advance_clock(static_cast<uint32_t>(pick(3000)));
                break;
            case 9:  // the video window's own mouse
                if (hWND_video && IsWindow(hWND_video)) {
                    static const plat::MouseKind kinds[] = {plat::MouseKind::left_down, plat::MouseKind::right_down,
                                                            plat::MouseKind::middle_down,
                                                            plat::MouseKind::caption_double_click};
                    plat::headless::mouse(hWND_video, kinds[pick(4)], pick(352), pick(240));
                    if (pick(10) == 0) plat::input_close(hWND_video);
                }
                break;
        }
        Pump();
        ASSERT_FALSE(Is_Playing == 1 && Is_Paused == 1) << "event " << i;
        ASSERT_GE(Knob_Offset, 0) << "event " << i;
        ASSERT_LE(Knob_Offset, 152) << "event " << i;
        ASSERT_GE(Volume, 0);
        ASSERT_LE(Volume, 999);
        ASSERT_LE(Number_Key_Count, 255);
        ASSERT_TRUE(IsWindow(panel));
        if (i % 1000 == 0) {
            plat::headless::clear_boxes();
            clear_trace();
        }
    }
    EXPECT_GT(device.commands, kEvents / 2);
    EXPECT_GT(quits, 0);  // Power was pressed and the session went on
}

}  // namespace
}  // namespace vtest
