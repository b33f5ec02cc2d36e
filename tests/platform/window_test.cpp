// Windows: creation data, geometry from the frame metrics, show states, the real message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/core/messages.h"
#include "platform/win.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

// Drives windows of one test class through the headless backend and checks what reaches their
// procedure and where they end up. The procedure records messages in a shared global, which the
// fixture empties before each test and some tests empty again just before the step they check.
// Input is queued, so a test has to pump messages before it looks at the result. The message box
// tests can't do that while the box is open, so timers act from inside the box's own loop.
struct Seen {
    std::vector<UINT> messages;
    void* create_param = nullptr;
};
Seen seen;

// Keeps the creation pointer but not the CREATESTRUCT around it, which is only good during the
// message. The answer to WM_GETMINMAXINFO is the whole screen from 0,0, the rectangle the maximise
// test expects.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    seen.messages.push_back(m);
    if (m == WM_CREATE) seen.create_param = reinterpret_cast<CREATESTRUCT*>(l)->lpCreateParams;
    if (m == WM_GETMINMAXINFO) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
        mmi->ptMaxSize = {static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN)), static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN))};
        mmi->ptMaxPosition = {0, 0};
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

class WindowTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        // The base comes first: the registration below must succeed in each test, so no class of
        // this name may be left over.
        PlatformTest::SetUp();
        seen = Seen{};
        WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "window test";
        ASSERT_NE(RegisterClass(&wc), 0);
        EXPECT_EQ(RegisterClass(&wc), 0) << "a second registration fails harmlessly";
    }
};

TEST_F(WindowTest, CreateRunsWM_CREATEWithTheCreationData) {
    int data = 7;
    HWND h = CreateWindow("window test", "x", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, 1, &data);
    ASSERT_NE(h, 0);
    ASSERT_FALSE(seen.messages.empty());
    // No message has been pumped yet, so WM_CREATE must have reached the procedure from within
    // CreateWindow.
    EXPECT_EQ(seen.messages[0], WM_CREATE);
    EXPECT_EQ(seen.create_param, &data);
    RECT r, c;
    GetWindowRect(h, &r);
    GetClientRect(h, &c);
    // CreateWindow takes a size, GetWindowRect gives edges: 50 + 442 = 492 and 50 + 100 = 150.
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{50, 50, 492, 150}));
    EXPECT_EQ((std::vector<int>{c.right, c.bottom}), (std::vector<int>{442, 100})) << "the borderless panel is all client";
}

TEST_F(WindowTest, ACaptionedWindowGetsFrameAndCaptionAroundItsClientArea) {
    // 352 x 240 picture, frames 4 and 4, caption 20: a window of 360 x 267.
    HWND h = CreateWindow("window test", "v", 0x00C70000, 0, 0, 360, 267, 0, 0, 1, nullptr);
    RECT c;
    GetClientRect(h, &c);
    // Width: 360 less two frames of 4 is 352. Height: the caption of 20 shares one row with the
    // frame, so 267 - 8 - 19 = 240.
    EXPECT_EQ(c.right, 352);
    EXPECT_EQ(c.bottom, 240);
    POINT p{0, 0};
    // The window stands at 0,0, so the client origin on the screen is the border itself: 4 across,
    // and 4 + 20 - 1 = 23 down.
    ClientToScreen(h, &p);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 23);
}

TEST_F(WindowTest, MaximiseUsesMinMaxInfoAndRestoreComesBack) {
    HWND h = CreateWindow("window test", "v", 0x00C70000, 100, 100, 360, 267, 0, 0, 1, nullptr);
    ShowWindow(h, SW_SHOW);
    ShowWindow(h, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 1024, 768}));
    // The style changes while the window is maximised: without frame and caption the client area
    // takes the full 1024.
    SetWindowLong(h, GWL_STYLE, static_cast<LONG>(WS_POPUP));
    RECT c;
    GetClientRect(h, &c);
    EXPECT_EQ(c.right, 1024) << "a popup covering the screen is full screen";
    EXPECT_TRUE(plat::headless::view(h)->full_screen);
    // The framed style returns before the restore, which must still know the place from before
    // maximising: 100 + 360 = 460 and 100 + 267 = 367.
    SetWindowLong(h, GWL_STYLE, 0x00C70000);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    GetWindowRect(h, &r);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{100, 100, 460, 367}));
}

TEST_F(WindowTest, KeysBecomeCharacters) {
    HWND h = CreateWindow("window test", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
    std::vector<int> chars;
    struct Case {
        char ch;
        bool ctrl;
        int want;
    };
    for (Case c : {Case{'x', true, 24}, Case{'a', true, 1}, Case{'z', true, 26}, Case{'\r', false, 13},
                   Case{'\t', false, 9}, Case{27, false, 27}, Case{'+', false, '+'}, Case{'L', false, 'L'}}) {
        seen.messages.clear();
        plat::headless::type(h, c.ch, c.ctrl);
        // TranslateMessage posts the WM_CHAR behind the key message, so the queue is read until
        // empty and a later turn picks the character up.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            if (m.message == WM_CHAR) chars.push_back(m.wParam);
        }
        (void)c.want;
    }
    // Ctrl with a letter gives its place in the alphabet, x being 24; other keys give their own
    // code, and L stays a capital.
    EXPECT_EQ(chars, (std::vector<int>{24, 1, 26, 13, 9, 27, '+', 'L'}));
}

TEST_F(WindowTest, TheRealMessageBoxClosesWithEnterAndKeepsTimersRunning) {
    plat::headless::use_real_boxes(true);
    HWND owner = CreateWindow("window test", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
    // Static because the timer callback is a lambda without captures; set to 0 separately so that
    // a repeated run starts afresh.
    static int ticks;
    ticks = 0;
    // MessageBox blocks, so only a timer that runs inside it can press Enter. If the box stopped
    // timers, the key would never come.
    SetTimer(owner, 13, 100, [](HWND, UINT, UINT, DWORD) {
        ++ticks;
        if (ticks == 3) plat::headless::type(GetActiveWindow(), '\r');
    });
    EXPECT_EQ(MessageBox(owner, "Can't find driver or Driver is used by another program.", "ERROR", MB_ICONHAND), IDOK);
    // Exactly 3: the Enter typed at the third tick closed the box before a fourth.
    EXPECT_EQ(ticks, 3);
}

// Where a real box opens: centred over its owner where the user looks, on the screen when the
// owner is hidden or none, and never partly off the screen.
TEST_F(WindowTest, TheRealMessageBoxOpensCentredOverItsOwner) {
    plat::headless::use_real_boxes(true);
    struct Case {
        RECT owner;  // empty: no owner
        bool shown;
        const char* where;
    } cases[] = {
        {{300, 200, 742, 300}, true, "over the owner"},
        {{300, 200, 742, 300}, false, "on the screen: the owner is hidden"},
        {{0, 0, 0, 0}, false, "on the screen: no owner"},
        {{-400, -90, 42, 10}, true, "at the screen's edge: the owner is partly off it"},
    };
    for (const Case& c : cases) {
        HWND owner = 0;
        if (c.owner.right > c.owner.left) {
            owner = CreateWindow("window test", "owner", WS_POPUP, c.owner.left, c.owner.top,
                                 c.owner.right - c.owner.left, c.owner.bottom - c.owner.top, 0, 0, 1, nullptr);
            if (c.shown) ShowWindow(owner, SW_SHOW);
        }
        static RECT box;
        static HWND box_owner;
        box = {};
        box_owner = 0;
        // Runs once, while the box is the active window: it has to measure the box and note its
        // owner before Enter closes it.
        SetTimer(0, 14, 50, [](HWND, UINT, UINT, DWORD) {
            KillTimer(0, 14);
            GetWindowRect(GetActiveWindow(), &box);
            if (auto v = plat::headless::view(GetActiveWindow())) box_owner = v->owner;
            plat::headless::type(GetActiveWindow(), '\r');
        });
        MessageBox(owner, "The file is not an MPEG stream.", "MCI Error", MB_OK | MB_ICONHAND);
        const int w = box.right - box.left, h = box.bottom - box.top;
        // Still 0 if the timer never saw a box.
        ASSERT_GT(w, 0) << c.where;
        int cx = 512, cy = 384;
        if (c.shown) cx = (c.owner.left + c.owner.right) / 2, cy = (c.owner.top + c.owner.bottom) / 2;
        // The last owner's centre is at -179,-40, so both coordinates are held at 0; the first
        // one's is at 521,250 and needs no holding unless the box is very large.
        const int x = std::clamp(cx - w / 2, 0, 1024 - w), y = std::clamp(cy - h / 2, 0, 768 - h);
        // One pixel of tolerance for the halves lost in rounding.
        EXPECT_NEAR(box.left, x, 1) << c.where;
        EXPECT_NEAR(box.top, y, 1) << c.where;
        EXPECT_EQ(box_owner, owner) << c.where << ": the backend is told whose box it is";
        if (owner) DestroyWindow(owner);
    }
}

TEST_F(WindowTest, PostMessageFromAnotherThreadArrives) {
    HWND h = CreateWindow("window test", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
    std::thread t([h] { PostMessage(h, MM_MCINOTIFY, 1, 0); });
    t.join();
    // The thread has been joined, so its message is already queued; clearing now drops only what
    // creation recorded.
    seen.messages.clear();
    plat::run_pending();
    EXPECT_NE(std::find(seen.messages.begin(), seen.messages.end(), MM_MCINOTIFY), seen.messages.end());
}

}  // namespace

namespace {

TEST_F(WindowTest, APressWhoseReleaseWasLostIsReleasedBeforeTheNextPress) {
    HWND a = CreateWindow("window test", "a", WS_POPUP, 0, 0, 100, 100, 0, 0, 1, nullptr);
    HWND b = CreateWindow("window test", "b", WS_POPUP, 200, 0, 100, 100, 0, 0, 1, nullptr);
    ShowWindow(a, SW_SHOW);
    ShowWindow(b, SW_SHOW);
    plat::run_pending();
    plat::headless::mouse(a, plat::MouseKind::left_down, 10, 10);
    plat::run_pending();
    // With the capture set, window a would go on believing the button is down if no release
    // reached it.
    SetCapture(a);  // as the panel does at a press
    seen.messages.clear();
    // The release never came; the next press is in the other window.
    plat::headless::mouse(b, plat::MouseKind::left_down, 5, 5);
    MSG m;
    // Messages are taken off the queue but not dispatched, so this is the order in which they
    // would be delivered.
    std::vector<std::pair<HWND, UINT>> got;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
        if (m.message == WM_LBUTTONUP || m.message == WM_LBUTTONDOWN) got.emplace_back(m.hwnd, m.message);
    ASSERT_EQ(got.size(), 2u);
    // The release goes to a, where the lost press was, although the pointer is now over b.
    EXPECT_EQ(got[0], std::make_pair(a, WM_LBUTTONUP));
    EXPECT_EQ(got[1], std::make_pair(b, WM_LBUTTONDOWN));
}

}  // namespace
