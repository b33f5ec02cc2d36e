// The video window: its class, its creation at the source's size, and its three sizes (normal,
// maximised with caption, full screen) with the switch between it and the panel. The driver
// paints the picture into it; its input (keys, clicks, the grid it keeps) is handled by
// WndProcVideo in app/, beside the panel's window procedures.
#include "media/video_window.h"

#include "state/state.h"

using namespace win;

namespace {

bool HasStyle(HWND hWnd, DWORD bits) { return (static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE)) & bits) != 0; }

// The window whose size the keys change: the video window, or the whole disc's own window when
// the disc was named on the command line (the device shows its picture there).
HWND Disc_Picture_Window = 0;

HWND VideoWindow() {
    if (hWND_video) return hWND_video;
    return IsWindow(Disc_Picture_Window) ? Disc_Picture_Window : 0;
}

void BringUpPanel() {
    BringWindowToTop(hWND_panel);
    SetActiveWindow(hWND_panel);
}

}  // namespace

void RegisterVideoWindowClass(WNDPROC procedure) {
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(NULL_BRUSH);
    wc.lpszClassName = "Video CD Vornet";
    RegisterClass(&wc);
}

void CreateVideoWindow() {
    const int x = (Screen_Width - Source_Width) / 2;
    const int y = (Screen_Height - Source_Height) / 2;
    const int width = Source_Width + 2 * Metric_CXFrame;
    const int height = Source_Height + 2 * Metric_CYFrame + Metric_CYCaption - 1;
    hWND_video = CreateWindow("Video CD Vornet", "Video CD Vornet",
                              WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, x, y, width, height, 0, 0,
                              hInst, nullptr);
    ShowWindow(hWND_video, SW_SHOW);
    UpdateWindow(hWND_video);
}

void LeaveBigVideoSize() {
    if (!IsZoomed(VideoWindow())) return;
    if ((static_cast<DWORD>(GetWindowLong(VideoWindow(), GWL_STYLE)) & (WS_POPUP | WS_BORDER | WS_SYSMENU)) == 0) return;
    SetWindowLong(VideoWindow(), GWL_STYLE, Video_Normal_Style);
    SetVideoSizeMode(1, TRUE);
}

void SwitchActiveWindow(char which) {
    bool to_video;
    if (which == 'K' || which == 'k') to_video = GetActiveWindow() == hWND_panel;
    else to_video = Panel_Active != 0;
    if (to_video) {
        BringWindowToTop(VideoWindow());
        SetActiveWindow(VideoWindow());
        Panel_Active = 0;
        OutputDebugString("Active VIDEO window and bring to top\n");
    } else {
        BringUpPanel();
        Panel_Active = 1;
        OutputDebugString("Active CONTROL PANNEL and bring to top\n");
    }
}

int16_t GetVideoSizeMode() {
    if (HasStyle(VideoWindow(), WS_POPUP)) Video_Size_Mode = -1;
    else Video_Size_Mode = IsZoomed(VideoWindow()) ? 0 : 1;
    return Video_Size_Mode;
}

int16_t NextVideoSizeMode(int16_t mode) {
    switch (mode) {
        case 1: return 0;
        case 0: return -1;
        default: return 1;  // -1 and anything unknown
    }
}

void SetVideoSizeMode(int16_t mode, BOOL centre) {
    if (mode < 0) {
        // Full screen: the maximised size of WM_GETMINMAXINFO is the whole screen, and without
        // caption or frame the picture covers it. The panel stays usable on top.
        SetWindowLong(VideoWindow(), GWL_STYLE, Video_Full_Screen_Style);
        ShowWindow(VideoWindow(), SW_SHOWMAXIMIZED);
        BringUpPanel();
        return;
    }
    if (mode == 0) {
        SetWindowLong(VideoWindow(), GWL_STYLE, Video_Normal_Style);
        ShowWindow(VideoWindow(), SW_SHOWMAXIMIZED);
        BringUpPanel();
        return;
    }
    SetWindowLong(VideoWindow(), GWL_STYLE, Video_Normal_Style);
    ShowWindow(VideoWindow(), SW_RESTORE);
    const DWORD style = static_cast<DWORD>(GetWindowLong(VideoWindow(), GWL_STYLE));
    int width_allowance = 0, height_allowance = 0;
    if (style & WS_BORDER) {
        width_allowance = 2 * Metric_CXFrame;
        height_allowance = 2 * Metric_CYFrame;
    }
    if (style & WS_CAPTION) height_allowance += Metric_CYCaption - 1;
    const int width = mode * Source_Width + width_allowance;
    const int height = mode * Source_Height + height_allowance;
    if (centre) {
        SetWindowPos(VideoWindow(), 0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER);
    } else {
        SetWindowPos(VideoWindow(), 0, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
    }
}

void SetDiscPictureWindow(HWND hWnd) { Disc_Picture_Window = hWnd; }
