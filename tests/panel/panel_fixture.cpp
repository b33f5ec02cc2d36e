/*
 * Puts a panel window on the headless backend before each test and lets the test drive it as a
 * user would. SetUp has to come first, since the input helpers aim at the window it creates. The
 * media helpers write the player's shared variables directly instead of running an opening
 * command, while the input helpers send a mouse or key event and then run the pending messages, so
 * its effects can be checked on return.
 */
#include "tests/panel/panel_fixture.h"

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"
#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"
#include "platform/core/windows_table.h"

namespace vtest {

using namespace win;

// The whole player state: the shared variables and every folder's own (ResetPlayerState).
void ResetAllState() { ResetPlayerState(); }

void PanelTest::SetUp() {
    PlatformTest::SetUp();
    plat::unmount_all();
    ResetAllState();
    // The device exists before the window does, and Mark() at the end of SetUp dereferences it.
    mci.emplace();
    hInst = 1;
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProcVCD;
    wc.hInstance = hInst;
    wc.lpszClassName = "VCD Vornet";
    RegisterClass(&wc);
    panel = CreateWindow("VCD Vornet", "VCD Vornet", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, hInst, nullptr);
    hWND_panel = panel;
    ShowWindow(panel, SW_SHOW);
    UpdateWindow(panel);
    plat::run_pending();
    // Boxes, trace and commands left by creating the panel are dropped here, so a test sees only
    // what it causes itself.
    plat::headless::clear_boxes();
    clear_trace();
    Mark();
}

void PanelTest::TearDown() {
    mci.reset();
    plat::unmount_all();
    ResetAllState();
    PlatformTest::TearDown();
}

void PanelTest::OpenFile(int32_t length_ms) {
    File_Loaded = 1;
    Disc_Opened = 0;
    PBC_Active = 0;
    Video_Length_ms = length_ms;
    // A position refresh asks the device for the length again, so its scripted answer has to agree
    // with Video_Length_ms.
    if (mci) mci->on("status mcidrv length ", std::to_string(length_ms));
}

void PanelTest::OpenWholeDisc(int16_t last_track) {
    Disc_Opened = 1;
    File_Loaded = 0;
    PBC_Active = 0;
    Last_Track = last_track;
}

HWND PanelTest::MakeVideoWindow(int16_t width, int16_t height) {
    Source_Width = width;
    Source_Height = height;
    // The position centres the source size, not the larger outer size that includes the frame and
    // caption.
    hWND_video = CreateWindow("Video CD Vornet", "Video CD Vornet", 0x00C70000, (Screen_Width - width) / 2,
                              (Screen_Height - height) / 2, width + 2 * Metric_CXFrame,
                              height + 2 * Metric_CYFrame + Metric_CYCaption - 1, 0, 0, hInst, nullptr);
    ShowWindow(hWND_video, SW_SHOW);
    UpdateWindow(hWND_video);
    plat::run_pending();
    return hWND_video;
}

void PanelTest::Press(at::Point p, bool shift, bool ctrl) {
    plat::headless::mouse(panel, plat::MouseKind::left_down, p.x, p.y, shift, ctrl);
    plat::run_pending();
}

void PanelTest::Release(at::Point p, bool shift, bool ctrl) {
    plat::headless::mouse(panel, plat::MouseKind::left_up, p.x, p.y, shift, ctrl);
    plat::run_pending();
}

void PanelTest::Move(at::Point p) {
    plat::headless::mouse(panel, plat::MouseKind::move, p.x, p.y);
    plat::run_pending();
}

void PanelTest::Click(at::Point p, bool shift, bool ctrl) {
    Press(p, shift, ctrl);
    Release(p, shift, ctrl);
}

void PanelTest::Type(char ch, bool ctrl, HWND hwnd) {
    plat::headless::type(hwnd ? hwnd : panel, ch, ctrl);
    plat::run_pending();
}

uint32_t Pixel(HWND hwnd, int x, int y) {
    plat::Window* w = plat::find_window(hwnd);
    // The marker cannot be mistaken for a pixel, because real ones are masked to 24 bits.
    if (!w || x < 0 || y < 0 || x >= w->fb.width || y >= w->fb.height) return 0xDEADBEEF;
    return w->fb.row(y)[x] & 0xFFFFFF;
}

}  // namespace vtest
