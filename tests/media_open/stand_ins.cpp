// Test-only stand-ins for routines of other folders that have not landed yet (see stand_ins.h).
// Every one is weak, so the real routine wins as soon as it is linked in; delete each with its
// arrival.
#include "tests/media_open/stand_ins.h"

#include "app/app.h"
#include "app/state.h"
#include "media/media.h"

using namespace win;

namespace standin {

// What FindVCDDrive returns; a test sets it before the call to choose what the search finds.
int16_t find_vcd_result = 0;
int find_vcd_calls = 0;
int reset_vcd_info_calls = 0;
std::vector<AccessPSDCall> access_psd_calls;
std::vector<Wndproc20Call> wndproc20_calls;

// The records are globals and last as long as the test program, so counts from one test would run
// into the next without this.
void reset() {
    find_vcd_result = 0;
    find_vcd_calls = 0;
    reset_vcd_info_calls = 0;
    access_psd_calls.clear();
    wndproc20_calls.clear();
}

}  // namespace standin

// A weak definition gives way to an ordinary one of the same name at link time instead of clashing
// with it. C++ names include the parameter types, so a signature that differs from the real one
// would leave both in place.
#define WEAK [[gnu::weak]]

// disc/
WEAK int16_t FindVCDDrive(uint8_t, char* album_out) {
    ++standin::find_vcd_calls;
    // The caller may pass null; otherwise it gets an empty string rather than an unset buffer.
    if (album_out) album_out[0] = 0;
    return standin::find_vcd_result;
}
WEAK void ResetVCDInfo() { ++standin::reset_vcd_info_calls; }
WEAK int InitDiscAccess() { return 1; }
WEAK void ExitDiscAccess() {}

// pbc/
WEAK int16_t AccessPSD(HWND, int16_t mode, uint16_t offset) {
    // PBC_Active is stored as it is at the moment of the call, because it may have changed by the
    // time a test looks.
    standin::access_psd_calls.push_back({mode, offset, PBC_Active});
    return 1;
}
WEAK void TimerProcAccessItem(HWND, UINT, UINT, DWORD) {}
WEAK void TimerProcAccessPSD(HWND, UINT, UINT, DWORD) {}
WEAK void TimerProcSelectionTimeOut(HWND, UINT, UINT, DWORD) {}
WEAK void TimerProcAutoPause(HWND, UINT, UINT, DWORD) {}
WEAK void TimerProcNumber(HWND, UINT, UINT, DWORD) {}

// app/ (playback-control procedure, keyboard, video window)
WEAK LRESULT WndProcVCD20(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    standin::wndproc20_calls.push_back({message, wParam, lParam});
    // The low word is x and the high word y. Going through int16_t keeps the sign, so 0xFFFF
    // becomes -1 and not 65535.
    const int16_t x = static_cast<int16_t>(LOWORD(static_cast<uint32_t>(lParam)));
    const int16_t y = static_cast<int16_t>(HIWORD(static_cast<uint32_t>(lParam)));
    // The same rectangle as button 12 in HitTestButton; the two have to change together.
    if (message == WM_LBUTTONUP && x >= 224 && x <= 245 && y >= 41 && y <= 61)
        return CommandOpenCDROM20(hWnd, message, wParam, lParam);
    return 0;
}
WEAK LRESULT ProcessKeyboardInput(HWND, UINT, WPARAM, LPARAM) { return 0; }
WEAK void AddNumberKey(HWND, char) {}
WEAK LRESULT WndProcVideo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Default handling lets the window be created, which a plain 0 to each message would prevent.
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// panel/
WEAK int16_t HitTestButton(int16_t x, int16_t y) {
    // The edges belong to the buttons: (230, 50) gives 12, (230, 67) gives 13, and y from 62 to 66
    // falls between them and gives 0.
    if (x >= 224 && x <= 245 && y >= 41 && y <= 61) return 12;
    if (x >= 224 && x <= 245 && y >= 67 && y <= 87) return 13;
    return 0;
}
WEAK int16_t DrawButtonFace(HWND, int16_t, bool) { return 0; }
WEAK void DrawPanel(HWND) {}
WEAK void CreatePanelPalette() {}
WEAK void KnobToStart(HWND) {}
WEAK void KnobToEnd(HWND) {}
WEAK void LoadHintText(const char*) {}
WEAK void TimerProcHint(HWND, UINT, UINT, DWORD) {}
WEAK void TimerProcVolume(HWND, UINT, UINT, DWORD) {}
WEAK void DragKnob(HWND, int16_t, int16_t) {}
WEAK void SeekFromKnob(HWND) {}
WEAK void CommandEject(HWND) {}
WEAK void CommandPower(HWND) {}
WEAK void CommandMinimize(HWND) {}
WEAK void CommandConfig(HWND) {}
WEAK void CommandRepeat(HWND) {}
WEAK void CommandRestart(HWND) {}
WEAK void CommandAbout(HWND) {}
WEAK void CommandAudioChannel(HWND) {}
WEAK void CommandVolumeDown(HWND) {}
WEAK void CommandMute(HWND) {}
WEAK void CommandVolumeUp(HWND) {}
WEAK void CommandStop(HWND) {}
WEAK void CommandPlay(HWND) {}
WEAK void CommandPause(HWND) {}
WEAK void CommandFB(HWND, WPARAM) {}
WEAK void CommandFF(HWND, WPARAM) {}
WEAK void CommandPrevious(HWND) {}
WEAK void CommandNext(HWND) {}
WEAK void CommandCapture(HWND) {}
WEAK void CommandFull(HWND) {}
// FALSE tells the dialog manager that the message was not handled.
WEAK BOOL AboutDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
WEAK BOOL SplashDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
