// The video window: the driver paints the picture into it; this procedure keeps the picture area
// on a 4-pixel grid, keeps the window open against Alt+F4, passes keys and clicks on, and
// switches between normal size, maximised with caption and full screen.
#include "app/app.h"
#include "app/state.h"
#include "commands/commands.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

constexpr LONG kNormalStyle = static_cast<LONG>(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);  // 0x00C70000
constexpr LONG kFullScreenStyle = static_cast<LONG>(WS_POPUP);

int16_t ClientX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam))); }
int16_t ClientY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(static_cast<uint32_t>(lParam))); }

// The largest multiple of 4 not above v.
int Align4(int v) { return v & ~3; }

bool HasStyle(HWND hWnd, DWORD bits) { return (static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE)) & bits) != 0; }

// The picture area starts and extends on a 4-pixel grid; the frame and caption sit around it.
void AlignWindowPos(WINDOWPOS* wp) {
    const int fx = GetSystemMetrics(SM_CXFRAME);
    const int fy = GetSystemMetrics(SM_CYFRAME);
    const int cap = GetSystemMetrics(SM_CYCAPTION);
    wp->x = static_cast<int16_t>(Align4(wp->x + fx) - fx);
    // The top uses the horizontal frame width too, as the window always has.
    wp->y = static_cast<int16_t>(Align4(wp->y + cap + fx - 1) - cap - fx + 1);
    wp->cx = static_cast<int16_t>(Align4(wp->cx - 2 * fx) + 2 * fx);
    wp->cy = static_cast<int16_t>(Align4(wp->cy - 2 * fy - cap + 1) + 2 * fy + cap - 1);
}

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

LRESULT WndProcVideo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return 0;
        case WM_CLOSE:
            OutputDebugString("receive WM_CLOSE message(ALT-F4)\n");
            return 0;
        case WM_GETMINMAXINFO: {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
            if (mmi) {
                mmi->ptMaxSize.x = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
                mmi->ptMaxSize.y = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
                mmi->ptMaxPosition.x = 0;
                mmi->ptMaxPosition.y = 0;
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGING:
            if (!IsZoomed(hWnd) && !IsIconic(hWnd) && lParam) AlignWindowPos(reinterpret_cast<WINDOWPOS*>(lParam));
            return 0;
        case WM_NCLBUTTONDBLCLK:
            if (IsZoomed(hWND_video)) {
                SetWindowLong(hWND_video, GWL_STYLE, kFullScreenStyle);
                ShowWindow(hWND_video, SW_SHOWMAXIMIZED);
            } else {
                DefWindowProc(hWnd, message, wParam, lParam);
            }
            return 0;
        case WM_CHAR: return ProcessKeyboardInput(hWnd, message, wParam, lParam);
        case WM_LBUTTONDOWN:
            OutputDebugString("ProcessVideoWindowMouseInput\n");
            ProcessVideoWindowMouseInput(hWnd, ClientX(lParam), ClientY(lParam));
            OutputDebugString("ProcessVideoWindowMouseInput   OK!!!!!\n");
            return 0;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (IsZoomed(hWND_video) && HasStyle(hWND_video, WS_POPUP)) {
                SetWindowLong(hWND_video, GWL_STYLE, kNormalStyle);
                SetVideoSizeMode(1, TRUE);
            }
            return 0;
        case WM_MOUSEMOVE:
            SelectionAreaCursor(hWnd, ClientX(lParam), ClientY(lParam));
            return 0;
        case WM_MOUSEWHEEL:
            MouseWheelInput(wParam);
            return 0;
        default: return DefWindowProc(hWnd, message, wParam, lParam);
    }
}

void LeaveBigVideoSize() {
    if (!IsZoomed(VideoWindow())) return;
    if ((static_cast<DWORD>(GetWindowLong(VideoWindow(), GWL_STYLE)) & (WS_POPUP | WS_BORDER | WS_SYSMENU)) == 0) return;
    SetWindowLong(VideoWindow(), GWL_STYLE, kNormalStyle);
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
        SetWindowLong(VideoWindow(), GWL_STYLE, kFullScreenStyle);
        ShowWindow(VideoWindow(), SW_SHOWMAXIMIZED);
        BringUpPanel();
        return;
    }
    if (mode == 0) {
        SetWindowLong(VideoWindow(), GWL_STYLE, kNormalStyle);
        ShowWindow(VideoWindow(), SW_SHOWMAXIMIZED);
        BringUpPanel();
        return;
    }
    SetWindowLong(VideoWindow(), GWL_STYLE, kNormalStyle);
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
