// The control panel's window procedure for files and for discs without playback control.
// While playback control is active every message goes, unchanged, to WndProcVCD20.
#include "app/app.h"
#include "app/state.h"
#include "media/media.h"
#include "panel/panel.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

int16_t ClientX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<std::uint32_t>(lParam))); }
int16_t ClientY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(static_cast<std::uint32_t>(lParam))); }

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

void OnCreate(HWND hWnd, LPARAM lParam) {
    InitVideoWindowClass(hWnd);
    if (auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam)) hInst = cs->hInstance;
    MakeProcInstances();
    CreatePanelPalette();
    DialogBox(hInst, MAKEINTRESOURCE(212), hWnd, reinterpret_cast<DLGPROC>(lpfnSplashDialogProc));
    SetTimer(hWnd, TIMER_HINT, 1000, reinterpret_cast<TIMERPROC>(lpfnTimerProcHint));
}

void OnMouseMove(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    if (!(wParam & MK_LBUTTON)) return;
    if (Pressed_Button == 0 && Panel_Dragging != 0) {
        Mouse_X = ClientX(lParam);
        Mouse_Y = ClientY(lParam);
        GetWindowRect(hWnd, &Panel_Rect);
        SetWindowPos(hWnd, 0, Panel_Rect.left + Mouse_X - Press_X, Panel_Rect.top + Mouse_Y - Press_Y, 442, 100,
                     SWP_SHOWWINDOW);
    } else if (Pressed_Button == 33 && (File_Loaded == 1 || Disc_Opened == 1)) {
        Mouse_X = ClientX(lParam);
        Mouse_Y = ClientY(lParam);
        DragKnob(hWnd, Mouse_X, Mouse_Y);
        SeekFromKnob(hWnd);
    }
}

void OnLButtonDown(HWND hWnd, LPARAM lParam) {
    SetCapture(hWnd);
    Pressed_Button = 0;
    Panel_Dragging = 1;
    Press_X = Release_X = ClientX(lParam);
    Press_Y = Release_Y = ClientY(lParam);
    Pressed_Button = HitTestButton(Press_X, Press_Y);
    if (Pressed_Button >= 1 && Pressed_Button <= 32) {
        Button_Bitmap = DrawButtonFace(hWnd, Pressed_Button, true);
        if (Pressed_Button == 9) CommandVolumeDown(hWnd);
        if (Pressed_Button == 11) CommandVolumeUp(hWnd);
    }
}

// The command of a button released over itself.
LRESULT RunButtonCommand(HWND hWnd, int16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (id) {
        case 1: CommandEject(hWnd); break;
        case 2: CommandPower(hWnd); break;
        case 3: CommandMinimize(hWnd); break;
        case 4: CommandConfig(hWnd); break;
        case 5: CommandRepeat(hWnd); break;
        case 6: CommandRestart(hWnd); break;
        case 7: CommandAbout(hWnd); break;
        case 8: CommandAudioChannel(hWnd); break;
        case 10: CommandMute(hWnd); break;
        case 12: return CommandOpenCDROM(hWnd, message, wParam, lParam);
        case 13: CommandOpenFile(hWnd); break;
        case 14: CommandStop(hWnd); break;
        case 15: CommandPlay(hWnd); break;
        case 16: CommandPause(hWnd); break;
        case 17: CommandFB(hWnd, wParam); break;
        case 18: CommandFF(hWnd, wParam); break;
        case 19: CommandPrevious(hWnd); break;
        case 20: CommandNext(hWnd); break;
        case 31: CommandCapture(hWnd); break;
        case 32: CommandFull(hWnd); break;
        default:
            if (id >= 21 && id <= 30) AddNumberKey(hWnd, static_cast<char>('0' + (id - 21)));
            break;
    }
    return 0;
}

void OnLButtonUp(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ReleaseCapture();
    Release_X = ClientX(lParam);
    Release_Y = ClientY(lParam);
    Panel_Dragging = 0;
    const int16_t id = Pressed_Button;
    if (id >= 1 && id <= 32) {
        // Repeat, Audio Channel and Mute act first, so their up face shows the new setting.
        const bool state_face = id == 5 || id == 8 || id == 10;
        const bool same = HitTestButton(Release_X, Release_Y) == id;
        if (state_face) {
            if (same) RunButtonCommand(hWnd, id, message, wParam, lParam);
            Button_Bitmap = DrawButtonFace(hWnd, id, false);
        } else {
            Button_Bitmap = DrawButtonFace(hWnd, id, false);
            if (same && id != 9 && id != 11) RunButtonCommand(hWnd, id, message, wParam, lParam);
        }
    }
    Pressed_Button = 0;
}

// The end of a play of a file or of a disc without playback control.
void OnMCINotify(HWND hWnd, WPARAM code) {
    switch (code) {
        case MCI_NOTIFY_SUCCESSFUL:
            OutputDebugString("MCI_NOTIFY_SUCCESSFUL\n");
            KnobToEnd(hWnd);
            wsprintf(MCI_Command, "seek mcidrv to start ");
            SendMCICommand(MCI_Command, MCI_Reply, 256, hWnd);
            if (Repeat_On == 1) {
                KnobToStart(hWnd);
                wsprintf(MCI_Command, "play mcidrv notify ");
                SendMCICommand(MCI_Command, MCI_Reply, 256, hWnd);
                Is_Paused = 0;
                Is_Playing = 1;
            } else {
                Is_Paused = 0;
                Is_Playing = 0;
                KnobToStart(hWnd);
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
                wsprintf(MCI_Command, "close mcidrv ");
                mciSendString(MCI_Command, MCI_Reply, 256, hWnd);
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

LRESULT WndProcVCD(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (PBC_Active == 1) return WndProcVCD20(hWnd, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            OnCreate(hWnd, lParam);
            return 0;
        case WM_DESTROY:
            CommandPower(hWnd);
            if (hWND_video != 0) {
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
            BeginPaint(hWnd, &ps);
            DrawPanel(hWnd);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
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
            OnMouseMove(hWnd, wParam, lParam);
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(hWnd, lParam);
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(hWnd, message, wParam, lParam);
            return 0;
        case MM_MCINOTIFY:
            OnMCINotify(hWnd, wParam);
            return 0;
        default:
            return DefWindowProc(hWnd, message, wParam, lParam);
    }
}
