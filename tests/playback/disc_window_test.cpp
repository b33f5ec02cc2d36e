// A whole disc named on the command line shows in the device's own window: L, Esc and W act on
// that window as they do on the video window.
#include <gtest/gtest.h>

#include "media/video_window.h"
#include "state/state.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class DiscWindow : public PanelTest {
protected:
    HWND MakeDeviceWindow() {
        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "device picture";
        RegisterClass(&wc);
        // As the device makes it: a framed window whose picture area is 352 x 240.
        HWND w = CreateWindow("device picture", "device picture", WS_OVERLAPPEDWINDOW, 100, 150,
                              352 + 2 * Metric_CXFrame, 240 + 2 * Metric_CYFrame + Metric_CYCaption - 1, 0, 0, 0,
                              nullptr);
        ShowWindow(w, SW_SHOW);
        Source_Width = 352;
        Source_Height = 240;
        SetDiscPictureWindow(w);
        plat::run_pending();
        return w;
    }
};

TEST_F(DiscWindow, SizeKeysAndWActOnTheDevicesWindow) {
    OpenWholeDisc(3);
    ASSERT_EQ(hWND_video, 0);
    const HWND picture = MakeDeviceWindow();
    Type('l');
    EXPECT_TRUE(IsZoomed(picture)) << "L: maximised";
    Type('l');
    EXPECT_TRUE(IsZoomed(picture));
    EXPECT_TRUE(GetWindowLong(picture, GWL_STYLE) & WS_POPUP) << "L again: full screen";
    RECT r;
    GetWindowRect(picture, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, Screen_Width);
    EXPECT_EQ(r.bottom, Screen_Height);
    Type(27);
    EXPECT_FALSE(IsZoomed(picture)) << "Esc: back to the normal size";
    RECT c;
    GetClientRect(picture, &c);
    EXPECT_EQ(c.right, 352);
    EXPECT_EQ(c.bottom, 240);
    Type('w');
    EXPECT_EQ(GetActiveWindow(), picture) << "W brings it up";
    DestroyWindow(picture);
    Type('l');  // gone: nothing to size, nothing breaks
    EXPECT_FALSE(IsWindow(picture));
}

}  // namespace
}  // namespace vtest
