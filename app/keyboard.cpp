// The keyboard map: every panel command has a key, in the panel and in the video window alike.
// The commands always get the control panel, which receives the notifications of their plays.
#include "app/app.h"
#include "app/state.h"
#include "disc/psd.h"
#include "media/media.h"
#include "panel/panel.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

constexpr WPARAM Ctrl(char letter) { return static_cast<WPARAM>(letter - 'A' + 1); }
constexpr WPARAM KEY_ESCAPE = 27;

// Esc brings a maximised or full-screen video window back to its normal size, centred.
void LeaveBigVideoSize() {
    if (!IsZoomed(hWND_video)) return;
    if ((static_cast<DWORD>(GetWindowLong(hWND_video, GWL_STYLE)) & (WS_POPUP | WS_BORDER | WS_SYSMENU)) == 0) return;
    SetWindowLong(hWND_video, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    SetVideoSizeMode(1, TRUE);
}

}  // namespace

LRESULT ProcessKeyboardInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)hWnd;
    if (GetActiveWindow() == hWND_panel) Panel_Active = 1;
    if (wParam >= '0' && wParam <= '9') {
        AddNumberKey(hWND_panel, static_cast<char>(wParam));
        return 0;
    }
    const HWND panel = hWND_panel;
    const bool pbc = PBC_Active == 1;
    WPARAM key = wParam;
    if (key >= 'a' && key <= 'z') key = static_cast<WPARAM>(key - 'a' + 'A');
    switch (key) {
        case Ctrl('A'): CommandAbout(panel); break;
        case Ctrl('C'): CommandConfig(panel); break;
        case Ctrl('F'): CommandOpenFile(panel); break;
        case Ctrl('I'): CommandMinimize(panel); break;
        case Ctrl('M'):
            if (pbc) CommandDefault(panel);
            else CommandPlay(panel);
            break;
        case Ctrl('O'):
            if (pbc) {
                PBC_Active = 0;
                CommandOpenCDROM20(panel, message, wParam, lParam);
            } else {
                CommandOpenCDROM(panel, message, wParam, lParam);
            }
            break;
        case Ctrl('R'):
            if (!pbc) CommandRepeat(panel);
            break;
        case Ctrl('W'):
        case 'W': SwitchActiveWindow('K'); break;
        case Ctrl('X'): CommandPower(panel); break;
        case KEY_ESCAPE: LeaveBigVideoSize(); break;
        case ' ':
            if (pbc) CommandPausePBC(panel);
            else CommandPause(panel);
            break;
        case '+':
        case '=': CommandVolumeUp(panel); break;
        case '-':
        case '_': CommandVolumeDown(panel); break;
        case 'A': CommandSelectionAreas(panel); break;
        case 'B':
            if (pbc) CommandFBPBC(panel, 0);
            else CommandFB(panel, 0);
            break;
        case 'C': CommandCapture(panel); break;
        case 'E': CommandEject(panel); break;
        case 'F':
            if (pbc) CommandFFPBC(panel, 0);
            else CommandFF(panel, 0);
            break;
        case 'H': CommandAudioChannel(panel); break;
        case 'L': CommandFull(panel); break;
        case 'M': CommandMute(panel); break;
        case 'N':
            if (pbc) CommandNextPBC(panel);
            else CommandNext(panel);
            break;
        case 'P':
            if (pbc) CommandPreviousPBC(panel);
            else CommandPrevious(panel);
            break;
        case 'R':
            if (pbc) CommandReturn(panel);
            else CommandRestart(panel);
            break;
        case 'S':
            if (pbc) CommandStopPBC(panel);
            else CommandStop(panel);
            break;
        default: break;
    }
    return 0;
}

void AddNumberKey(HWND hWnd, char digit) {
    (void)hWnd;
    // Numbers select under playback control, or a track of a whole disc opened as such; -1 is
    // the time before the first medium.
    if (PBC_Active == 0 && Force_VCD1 != 1) return;
    if (Number_Key_Count >= 255) return;

    UINT delay = 1500;
    if (PBC_Active == 1 && PSD.psd.sl.item_base < 10 && PSD.psd.sl.item_base + PSD.item_num < 10) {
        // Every selection number of the list has one digit: a digit in range is a whole number.
        // One out of range selects nothing and is dropped, so the next digit is taken alone
        // rather than as the second digit of a number that cannot be chosen.
        const int v = digit - '0';
        if (v < PSD.psd.sl.item_base || v >= PSD.psd.sl.item_base + PSD.item_num) return;
        delay = 0;
    }
    KillTimer(hWND_panel, TIMER_NUMBER);
    Number_Keys[Number_Key_Count] = digit;
    Number_Key_Count = static_cast<int16_t>(Number_Key_Count + 1);
    Number_Keys[Number_Key_Count] = 0;
    SetTimer(hWND_panel, TIMER_NUMBER, delay, TimerProcNumber);
}
