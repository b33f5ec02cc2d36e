// Modal boxes and the program's other windows: input that reaches them while a box is up is
// dropped (whenever it was queued), the box stays above them, timers and notifications go on,
// and a device closed from inside its own box outlives the command that opened the box.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"
#include "platform/dialog.h"
#include "platform/mci_device.h"
#include "platform/win.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

// What the two windows received of their input.
std::vector<std::string>& received() {
    static std::vector<std::string> r;
    return r;
}

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const char* name = nullptr;
    switch (msg) {
        case WM_KEYDOWN: name = "keydown"; break;
        case WM_CHAR: name = "char"; break;
        case WM_LBUTTONDOWN: name = "press"; break;
        case WM_LBUTTONUP: name = "release"; break;
        case WM_MOUSEMOVE: name = "move"; break;
        case WM_CLOSE: name = "close"; break;
        case WM_CANCELMODE: name = "cancelmode"; break;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    received().push_back(std::to_string(hwnd) + " " + name);
    return 0;
}

// What a timer does while the box is up.
std::function<void()>& during_box() {
    static std::function<void()> f;
    return f;
}
void DuringBoxTimer(HWND, UINT, UINT, DWORD) {
    if (during_box()) {
        auto f = std::move(during_box());
        during_box() = nullptr;
        f();
    }
}

class ModalBoxTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        received().clear();
        WNDCLASS wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "recording";
        RegisterClass(&wc);
        panel = CreateWindow("recording", "panel", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, 0, nullptr);
        video = CreateWindow("recording", "video", WS_CAPTION | WS_THICKFRAME, 200, 200, 352, 240, 0, 0, 0, nullptr);
        ShowWindow(panel, SW_SHOW);
        ShowWindow(video, SW_SHOW);
        plat::run_pending();
        received().clear();
    }

    // The user's input to both windows, all at once.
    void UserInput() {
        plat::headless::type(panel, 'e');
        plat::headless::type(panel, 'x', true);
        plat::headless::type(video, '1');
        plat::headless::click(panel, 30, 20);
        plat::headless::click(video, 10, 10);
        plat::headless::mouse(video, plat::MouseKind::move, 12, 12);
        plat::input_close(panel);
    }

    HWND panel = 0, video = 0;
};

enum class Box { scripted, real_message_box, dialog };

TEST_F(ModalBoxTest, InputBehindABoxIsDroppedAndTheBoxStaysOnTop) {
    for (Box kind : {Box::scripted, Box::real_message_box, Box::dialog}) {
        SCOPED_TRACE(static_cast<int>(kind));
        received().clear();
        bool timer_ran = false, box_on_top = true;
        plat::headless::use_real_boxes(kind != Box::scripted);
        if (kind == Box::scripted) plat::headless::script_box({IDOK, 1000});
        // Input queued before the box opens is dispatched inside its loop: dropped as well.
        plat::headless::type(panel, 'q');
        SetTimer(panel, 77, 200, DuringBoxTimer);
        during_box() = [&] {
            KillTimer(panel, 77);
            timer_ran = true;
            UserInput();
            plat::run_pending();
            // The program raising its own windows, and the user pressing on one, leave the box above.
            SetWindowPos(panel, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
            BringWindowToTop(video);
            SetActiveWindow(video);
            plat::headless::click(panel, 100, 95);
            plat::run_pending();
            const HWND box = plat::top_modal_box();
            if (kind != Box::scripted) {
                box_on_top = box != 0 && plat::z_order().front() == box && GetActiveWindow() == box;
                if (kind == Box::real_message_box) plat::headless::type(box, '\r');
                else EndDialog(box, 0);
            }
        };
        if (kind == Box::dialog) DialogBox(0, MAKEINTRESOURCE(202), panel, [](HWND, UINT, WPARAM, LPARAM) -> BOOL {
                return FALSE;
            });
        else MessageBox(panel, "The device is not ready.", "MCI Error", MB_OK | MB_ICONHAND);
        EXPECT_TRUE(timer_ran);
        EXPECT_TRUE(box_on_top);
        EXPECT_EQ(received(), std::vector<std::string>{}) << "input reached a window behind the box";
        EXPECT_FALSE(plat::modal_box_up());

        // With the box gone, the same input arrives (the characters a key types come after the
        // queue that was there).
        UserInput();
        plat::run_pending();
        const std::string p = std::to_string(panel), v = std::to_string(video);
        EXPECT_EQ(received(), (std::vector<std::string>{p + " keydown", p + " keydown", v + " keydown", p + " press",
                                                        p + " release", v + " press", v + " release", v + " move",
                                                        p + " close", p + " char", p + " char", v + " char"}));
    }
}

TEST_F(ModalBoxTest, ABoxEndsTheCaptureOfAWindowThatHeldThePress) {
    plat::headless::mouse(panel, plat::MouseKind::left_down, 300, 50);
    plat::run_pending();
    SetCapture(panel);
    received().clear();
    plat::headless::script_box({IDOK, 500});
    MessageBox(panel, "The device is not ready.", "MCI Error", MB_OK | MB_ICONHAND);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(received(), std::vector<std::string>{std::to_string(panel) + " cancelmode"});
}

// A device whose "configure" shows a box, as the MPEG driver's settings do.
struct BoxDevice : plat::MciDevice {
    explicit BoxDevice(std::vector<std::string>& events) : events(events) {}
    ~BoxDevice() override { events.push_back("destroyed"); }
    MCIERROR command(const plat::MciCommand& cmd, std::string& reply) override {
        events.push_back(cmd.verb);
        if (cmd.verb == "configure") {
            MessageBox(cmd.callback, "Settings", "Driver", MB_OK);
            // The device's own state after its box: still there.
            name += " (configured)";
            reply = name;
            events.push_back("configure returns");
        }
        return 0;
    }
    std::vector<std::string>& events;
    std::string name = "box device";
};

TEST_F(ModalBoxTest, ADeviceClosedWhileItsBoxIsUpLivesUntilItsCommandReturns) {
    std::vector<std::string> events;
    plat::set_mci_factory_override([&](const plat::MciOpenRequest&, MCIERROR&) -> std::unique_ptr<plat::MciDevice> {
        return std::make_unique<BoxDevice>(events);
    });
    ASSERT_EQ(mciSendString("open anything alias mcidrv ", nullptr, 0, panel), 0u);
    // A timer closes the device while its box is up (a time-out of the walk, an eject).
    SetTimer(panel, 77, 100, DuringBoxTimer);
    during_box() = [&] {
        KillTimer(panel, 77);
        EXPECT_EQ(mciSendString("close mcidrv ", nullptr, 0, panel), 0u);
    };
    plat::headless::script_box({IDOK, 1000});
    char reply[256];
    EXPECT_EQ(mciSendString("configure mcidrv ", reply, sizeof reply, panel), 0u);
    EXPECT_STREQ(reply, "box device (configured)");
    EXPECT_EQ(events, (std::vector<std::string>{"configure", "close", "configure returns", "destroyed"}));
    EXPECT_EQ(mciSendString("status mcidrv mode ", reply, sizeof reply, panel), MCIERR_INVALID_DEVICE_NAME);
}

}  // namespace
