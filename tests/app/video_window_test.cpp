// The video window: the 4-pixel grid, its three sizes, the keys and clicks it passes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/state.h"
#include "panel/panel.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;

// Most checks compare window rectangles on a screen of 1024 x 768. The grid applies to the picture
// and not to the frame, so the outer edges are usually no multiples of 4. Size modes are 1 for
// normal, 0 for maximised and -1 for full screen.
class VideoWindow : public PanelTest {
protected:
    static RECT Rect(HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        return r;
    }
    // The visible and maximised bits change with the window's state, so they are masked out and
    // the rest can be compared across the sizes.
    static DWORD Style(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & ~(WS_VISIBLE | WS_MAXIMIZE); }
};

// The first four numbers are the proposed rectangle, the last four the one expected back.
struct AlignCase {
    plat::FrameMetrics metrics;
    int16_t x, y, cx, cy;
    int16_t ax, ay, acx, acy;
};

// With a frame of 4 and a caption of 19, x = 333 puts the picture at 337, which goes down to 336,
// so x becomes 332. A height of 270 leaves 270 - 27 = 243 for the picture, cut to 240, so 267 in
// all. Rounding is downwards below zero too: x = -10 puts the picture at -6, which becomes -8, so
// x = -12.
TEST_F(VideoWindow, ProposedRectanglesSnapToTheGrid) {
    const AlignCase cases[] = {
        {{4, 4, 20, 19}, 332, 250, 360, 267, 332, 249, 360, 267},
        {{4, 4, 20, 19}, 333, 250, 361, 270, 332, 249, 360, 267},
        {{4, 4, 20, 19}, 335, 252, 363, 266, 332, 249, 360, 263},
        {{4, 4, 20, 19}, 336, 253, 364, 271, 336, 253, 364, 271},
        {{4, 4, 20, 19}, -10, -10, 20, 20, -12, -11, 20, 19},
        // The top is aligned with the horizontal frame width, as the window always has been.
        {{3, 5, 18, 19}, 100, 100, 300, 200, 97, 100, 298, 199},
    };
    const HWND video = MakeVideoWindow();
    for (const auto& c : cases) {
        plat::headless::set_metrics(c.metrics);
        WINDOWPOS wp;
        wp.hwnd = video;
        wp.x = c.x;
        wp.y = c.y;
        wp.cx = c.cx;
        wp.cy = c.cy;
        // The handler changes the structure in place, and that is how the system learns of the
        // corrected rectangle.
        EXPECT_EQ(SendMessage(video, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp)), 0);
        EXPECT_EQ(wp.x, c.ax) << c.x;
        EXPECT_EQ(wp.y, c.ay) << c.y;
        EXPECT_EQ(wp.cx, c.acx) << c.cx;
        EXPECT_EQ(wp.cy, c.acy) << c.cy;
    }
}

// On the grid these values would change: x = 1 would become 0 and a height of 101 would become 99.
// Finding them untouched shows that the alignment was skipped.
TEST_F(VideoWindow, AMaximisedWindowIsNotAligned) {
    const HWND video = MakeVideoWindow();
    ShowWindow(video, SW_SHOWMAXIMIZED);
    WINDOWPOS wp;
    wp.x = 1;
    wp.y = 1;
    wp.cx = 101;
    wp.cy = 101;
    SendMessage(video, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    EXPECT_EQ(wp.x, 1);
    EXPECT_EQ(wp.cy, 101);
}

TEST_F(VideoWindow, TheUsersResizeAndMoveKeepThePictureOnTheGrid) {
    const HWND video = MakeVideoWindow();
    // Steps of 3 go through all four remainders of a division by 4, so each rounding distance from
    // 0 to 3 occurs.
    for (int w = 300; w < 320; w += 3) {
        plat::input_resized(video, w, w - 77);
        RECT c;
        GetClientRect(video, &c);
        EXPECT_EQ(c.right % 4, 0) << w;
        EXPECT_EQ(c.bottom % 4, 0) << w;
        EXPECT_LE(w - c.right, 3);
    }
    // A move by one pixel leaves the picture where it was until the fourth.
    POINT origin{0, 0};
    ClientToScreen(video, &origin);
    for (int dx = 1; dx <= 4; ++dx) {
        // The target is counted from the first origin and not from where the window stands, so dx
        // = 4 is the first to reach the next grid point.
        plat::input_moved(video, origin.x + dx, origin.y);
        POINT now{0, 0};
        ClientToScreen(video, &now);
        EXPECT_EQ(now.x, dx < 4 ? origin.x : origin.x + 4) << dx;
        EXPECT_EQ(now.x % 4, 0);
    }
}

// The outer size is 352 + 2 * 4 = 360 by 240 + 2 * 4 + 19 = 267. Centred, the left edge is (1024 -
// 360) / 2 = 332, which already puts the picture at 336, a multiple of 4.
TEST_F(VideoWindow, NormalSizeAsksForTheSourceSizeWithFrameAndCaption) {
    const HWND video = MakeVideoWindow(352, 240);
    ShowWindow(video, SW_SHOWMAXIMIZED);
    SetVideoSizeMode(1, TRUE);
    const RECT r = Rect(video);
    EXPECT_EQ(r.right - r.left, 360);
    EXPECT_EQ(r.bottom - r.top, 267);
    EXPECT_EQ(r.left, 332);
    EXPECT_EQ(r.top, 249);  // (768 - 267) / 2 = 250, then on the grid
    RECT c;
    GetClientRect(video, &c);
    EXPECT_EQ(c.right, 352);
    EXPECT_EQ(c.bottom, 240);
    // Twice the source, where it stands.
    SetVideoSizeMode(2, FALSE);
    // Only the picture doubles while frame and caption stay: 704 + 8 = 712 and 480 + 27 = 507.
    // With FALSE the window is not centred again, so the left edge remains 332.
    const RECT twice = Rect(video);
    EXPECT_EQ(twice.left, 332);
    EXPECT_EQ(twice.right - twice.left, 712);
    EXPECT_EQ(twice.bottom - twice.top, 507);
}

TEST_F(VideoWindow, FullCyclesNormalMaximisedFullScreenAndBackCentred) {
    OpenFile();
    const HWND video = MakeVideoWindow(352, 240);
    // Away from the centre, so that the last step can tell centring from a return to the old
    // place.
    plat::input_moved(video, 20, 40);
    SetActiveWindow(video);

    CommandFull(panel);
    EXPECT_TRUE(IsZoomed(video));
    EXPECT_EQ(Style(video), 0x00C70000u);
    EXPECT_EQ(GetVideoSizeMode(), 0);
    EXPECT_EQ(GetActiveWindow(), panel);
    EXPECT_EQ(Panel_Active, 1);
    const RECT max = Rect(video);
    EXPECT_EQ(max.left, 0);
    EXPECT_EQ(max.top, 0);
    EXPECT_EQ(max.right, 1024);
    EXPECT_EQ(max.bottom, 768);

    // The video window is made active again so that the next check shows this change of size
    // giving the panel the focus too.
    SetActiveWindow(video);
    CommandFull(panel);
    EXPECT_EQ(Style(video), WS_POPUP);
    EXPECT_EQ(GetVideoSizeMode(), -1);
    EXPECT_EQ(GetActiveWindow(), panel);
    EXPECT_TRUE(plat::headless::view(video)->full_screen);
    RECT c;
    GetClientRect(video, &c);
    EXPECT_EQ(c.right, 1024);
    EXPECT_EQ(c.bottom, 768);

    CommandFull(panel);
    EXPECT_EQ(GetVideoSizeMode(), 1);
    EXPECT_EQ(Style(video), 0x00C70000u);
    const RECT normal = Rect(video);
    EXPECT_EQ(normal.left, 332);  // centred, not where it was moved to
    EXPECT_EQ(normal.top, 249);
    EXPECT_EQ(normal.right - normal.left, 360);
}

TEST_F(VideoWindow, NextSizeMode) {
    // Values outside the cycle, here 2 and -5, lead back to the normal size.
    const std::pair<int16_t, int16_t> cases[] = {{1, 0}, {0, -1}, {-1, 1}, {2, 1}, {-5, 1}};
    for (auto [mode, next] : cases) EXPECT_EQ(NextVideoSizeMode(mode), next) << mode;
}

// The normal size is tried with the right button and the maximised one with the middle button;
// neither may change. From full screen, which has no caption to click, both bring back the normal
// window.
TEST_F(VideoWindow, RightAndMiddleClicksLeaveOnlyFullScreen) {
    const HWND video = MakeVideoWindow();
    const RECT normal = Rect(video);
    plat::headless::mouse(video, plat::MouseKind::right_down, 10, 10);
    plat::run_pending();
    EXPECT_EQ(Rect(video).left, normal.left);
    SetVideoSizeMode(0, TRUE);
    plat::headless::mouse(video, plat::MouseKind::middle_down, 10, 10);
    plat::run_pending();
    EXPECT_TRUE(IsZoomed(video));
    for (auto kind : {plat::MouseKind::right_down, plat::MouseKind::middle_down}) {
        SetVideoSizeMode(-1, TRUE);
        plat::headless::mouse(video, kind, 10, 10);
        plat::run_pending();
        EXPECT_FALSE(IsZoomed(video));
        EXPECT_EQ(GetVideoSizeMode(), 1);
        // Centred on the screen, on the grid.
        EXPECT_EQ(Rect(video).left, 332);
        EXPECT_EQ(Rect(video).top, 249);
    }
}

TEST_F(VideoWindow, CaptionDoubleClickMaximisesThenGoesFullScreen) {
    const HWND video = MakeVideoWindow();
    // The negative y lies above the picture, in the caption. The same action gives a different
    // result each time because it goes on from the current size: 1 to 0, then 0 to -1.
    plat::headless::mouse(video, plat::MouseKind::caption_double_click, 10, -5);
    plat::run_pending();
    EXPECT_TRUE(IsZoomed(video));
    EXPECT_EQ(GetVideoSizeMode(), 0);
    plat::headless::mouse(video, plat::MouseKind::caption_double_click, 10, -5);
    plat::run_pending();
    EXPECT_EQ(GetVideoSizeMode(), -1);
    EXPECT_EQ(Style(video), WS_POPUP);
}

// The window belongs to the open film, so the close request is only traced: the window, its handle
// and the loaded file all remain.
TEST_F(VideoWindow, AltF4IsRefused) {
    OpenFile();
    const HWND video = MakeVideoWindow();
    plat::input_close(video);
    plat::run_pending();
    EXPECT_TRUE(IsWindow(video));
    EXPECT_EQ(hWND_video, video);
    EXPECT_NE(trace().find("receive WM_CLOSE message(ALT-F4)\n"), std::string::npos);
    EXPECT_EQ(File_Loaded, 1);
}

TEST_F(VideoWindow, CtrlWSwitchesBetweenPanelAndVideo) {
    const HWND video = MakeVideoWindow();
    SetActiveWindow(panel);
    clear_trace();
    Type('w', true);
    EXPECT_EQ(GetActiveWindow(), video);
    EXPECT_EQ(Panel_Active, 0);
    Type('w', true, video);
    EXPECT_EQ(GetActiveWindow(), panel);
    EXPECT_EQ(Panel_Active, 1);
    // W without Ctrl, typed into the panel, switches as well.
    Type('W', false);
    EXPECT_EQ(GetActiveWindow(), video);
    EXPECT_EQ(trace(),
              "Active VIDEO window and bring to top\n"
              "Active CONTROL PANNEL and bring to top\n"
              "Active VIDEO window and bring to top\n");
    // 'M' goes by the window last brought up.
    SwitchActiveWindow('M');
    EXPECT_EQ(GetActiveWindow(), panel);
    SwitchActiveWindow('M');
    EXPECT_EQ(GetActiveWindow(), video);
}

TEST_F(VideoWindow, LeftClicksGoToTheMouseSelection) {
    const HWND video = MakeVideoWindow();
    plat::headless::mouse(video, plat::MouseKind::left_down, 100, 100);
    plat::run_pending();
    const std::string t = trace();
    const auto in = t.find("ProcessVideoWindowMouseInput\n");
    const auto out = t.find("ProcessVideoWindowMouseInput   OK!!!!!\n");
    ASSERT_NE(in, std::string::npos);
    ASSERT_NE(out, std::string::npos);
    // The second text is traced on the way out, so this order shows that the handler was entered
    // and ran to its end. What it selects is not checked here.
    EXPECT_LT(in, out);
}

}  // namespace
}  // namespace vtest
