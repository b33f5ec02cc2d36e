// The video window's procedure: it keeps the picture area on a 4-pixel grid, keeps the window
// open against Alt+F4, passes keys and clicks on, and leaves full screen at a right or middle
// click. The window itself (class, creation, sizes) is media/video_window.cpp.
#include "app/app.h"
#include "app/state.h"
#include "commands/commands.h"
#include "media/video_window.h"
#include "pbc/pbc.h"

using namespace win;

namespace {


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
                SetWindowLong(hWND_video, GWL_STYLE, Video_Full_Screen_Style);
                ShowWindow(hWND_video, SW_SHOWMAXIMIZED);
            } else {
                DefWindowProc(hWnd, message, wParam, lParam);
            }
            return 0;
        case WM_CHAR: return ProcessKeyboardInput(hWnd, message, wParam, lParam);
        case WM_DROPFILES: return ProcessDroppedFiles(static_cast<HDROP>(wParam));
        case WM_LBUTTONDOWN:
            OutputDebugString("ProcessVideoWindowMouseInput\n");
            ProcessVideoWindowMouseInput(hWnd, ClientX(lParam), ClientY(lParam));
            OutputDebugString("ProcessVideoWindowMouseInput   OK!!!!!\n");
            return 0;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (IsZoomed(hWND_video) && HasStyle(hWND_video, WS_POPUP)) {
                SetWindowLong(hWND_video, GWL_STYLE, Video_Normal_Style);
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
