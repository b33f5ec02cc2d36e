// The control panel's window procedure for files and for discs without playback control.
// While playback control is active every message goes, unchanged, to WndProcVCD20.
#include "app/app.h"
#include "commands/commands.h"
#include "app/state.h"
#include "disc/volume_set.h"
#include "media/media.h"
#include "panel/panel.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

// The pointers made here are shared with WndProcVCD20, which hands several of them to SetTimer for
// its waits, so they must exist before playback control starts.
void MakeProcInstances() {
    lpfnTimerProcVolume = MakeProcInstance(TimerProcVolume, hInst);
    lpfnTimerProcNumber = MakeProcInstance(TimerProcNumber, hInst);
    lpfnTimerProcHint = MakeProcInstance(TimerProcHint, hInst);
    lpfnAboutDialogProc = MakeProcInstance(AboutDialogProc, hInst);
    lpfnSplashDialogProc = MakeProcInstance(SplashDialogProc, hInst);
    lpfnTimerProcAccessPSD = MakeProcInstance(TimerProcAccessPSD, hInst);
    lpfnTimerProcAccessItem = MakeProcInstance(TimerProcAccessItem, hInst);
    lpfnTimerProcSelectionTimeOut = MakeProcInstance(TimerProcSelectionTimeOut, hInst);
    lpfnTimerProcAutoPause = MakeProcInstance(TimerProcAutoPause, hInst);
}

// The order matters: hInst is taken from the creation data first, because both the procedure
// instances and the splash dialog are made with it.
void OnCreate(HWND hWnd, LPARAM lParam) {
    InitVideoWindowClass(hWnd);
    if (auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam)) hInst = cs->hInstance;
    MakeProcInstances();
    CreatePanelPalette();
    // DialogBox is modal: it returns only when the splash dialog has ended, so the hint timer
    // below starts after that. The procedure passed here was set by MakeProcInstances.
    DialogBox(hInst, MAKEINTRESOURCE(212), hWnd, reinterpret_cast<DLGPROC>(lpfnSplashDialogProc));
    SetTimer(hWnd, TIMER_HINT, 1000, reinterpret_cast<TIMERPROC>(lpfnTimerProcHint));
}

// The end of a play of a file or of a disc without playback control.
void OnMCINotify(HWND hWnd, WPARAM code) {
    switch (code) {
        case MCI_NOTIFY_SUCCESSFUL:
            OutputDebugString("MCI_NOTIFY_SUCCESSFUL\n");
            KnobToEnd(hWnd);
            // The play command below names no start position, so the seek is what makes a repeat
            // begin at the start.
            SendMCI(hWnd, "seek mcidrv to start ");
            // Repeat wins over a disc set: with it on, disc 1 of 3 plays again and disc 2 is not
            // opened. With it off, disc 1 leads to disc 2, and disc 3 of 3 just stops.
            if (Repeat_On == 1) {
                KnobToStart(hWnd);
                // The notify flag asks for another MM_MCINOTIFY at the end of this play, which
                // comes back to this case and keeps the repeat going.
                SendMCI(hWnd, "play mcidrv notify ");
                Is_Paused = 0;
                Is_Playing = 1;
            } else {
                Is_Paused = 0;
                Is_Playing = 0;
                KnobToStart(hWnd);
                // A whole disc of a set plays on into the set's next disc.
                if (Disc_Opened == 1 && DiscInSet() && Volume_Number < Volume_Count) OpenSetVolume(hWnd, +1);
            }
            break;
        case MCI_NOTIFY_SUPERSEDED:
            OutputDebugString("MCI_NOTIFY_SUPERSEDED\n");
            Is_Playing = 0;
            break;
        case MCI_NOTIFY_ABORTED:
            OutputDebugString("MCI_NOTIFY_ABORTED\n");
            break;
        case MCI_NOTIFY_FAILURE:
            OutputDebugString("MCI_NOTIFY_FAILURE\n");
            if (Disc_Opened == 1) {
                SendMCIQuiet(hWnd, "close mcidrv ");
                Is_Paused = 0;
                Is_Playing = 0;
                Disc_Opened = 0;
            }
            break;
        default:
            break;
    }
}

}  // namespace

// PBC_Active is read afresh for each message, so a change of mode takes effect with the next one.
// WM_CREATE is handled only here, so the flag must not be 1 while the panel is being created.
LRESULT WndProcVCD(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A file dropped on the panel is opened in either mode, as the Open File command opens it.
    if (message == WM_DROPFILES) return ProcessDroppedFiles(static_cast<HDROP>(wParam));
    if (PBC_Active == 1) return WndProcVCD20(hWnd, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            OnCreate(hWnd, lParam);
            return 0;
        case WM_DESTROY:
            KeepPanelPosition(hWnd);
            CommandPower(hWnd);
            if (hWND_video != 0) {
                // WndProcVideo ignores WM_CLOSE, so the window is destroyed directly. Clearing the
                // handle keeps a later WM_DESTROY or WM_ENDSESSION from destroying it twice.
                DestroyWindow(hWND_video);
                hWND_video = 0;
            }
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            if (!IsIconic(hWnd)) SetWindowLong(hWnd, GWL_STYLE, GetWindowLong(hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_MINIMIZEBOX));
            return 0;
        case WM_ACTIVATE:
            InvalidateRect(hWnd, nullptr, FALSE);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint validates the update region; without it Windows would go on sending
            // WM_PAINT.
            BeginPaint(hWnd, &ps);
            DrawPanel(hWnd);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            // Nonzero reports the background as erased, so nothing is filled in before DrawPanel
            // paints.
            return 1;
        case WM_ENDSESSION:
            CommandPower(hWnd);
            if (hWND_video != 0) {
                DestroyWindow(hWND_video);
                hWND_video = 0;
            }
            return 0;
        case WM_CHAR:
            ProcessKeyboardInput(hWnd, message, wParam, lParam);
            return 0;
        case WM_MOUSEMOVE:
            PanelMouseMove(hWnd, wParam, lParam);
            return 0;
        case WM_MOUSEWHEEL:
            MouseWheelInput(wParam);
            return 0;
        case WM_LBUTTONDOWN:
            PanelButtonDown(hWnd, lParam);
            return 0;
        case WM_LBUTTONUP:
            PanelButtonUp(hWnd, message, wParam, lParam);
            return 0;
        case MM_MCINOTIFY:
            OnMCINotify(hWnd, wParam);
            return 0;
        case WM_VCD_NEXT_VOLUME:
            // The cast brings back the sign of the step: low 16 bits of 0xFFFF become -1, the
            // previous disc.
            OpenSetVolume(hWnd, static_cast<int16_t>(wParam));
            return 0;
        default:
            return DefWindowProc(hWnd, message, wParam, lParam);
    }
}
