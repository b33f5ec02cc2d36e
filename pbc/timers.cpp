// The waits of playback control on Timer_VCD20: after a play item, between the loops of a
// selection list, before a selection list times out, and at an auto-pause point.
#include "state/state.h"
#include "disc/disc.h"
#include "media/media.h"
#include "pbc/pbc.h"

using namespace win;

uint32_t Random_State = 1;

namespace {

// Every procedure counts a second down and acts when the counter runs out.
bool CountDown() { return --Timer_VCD20_Counter > 0; }

}  // namespace

int16_t RandomNumber() {
    Random_State = Random_State * 214013u + 2531011u;
    return static_cast<int16_t>((Random_State >> 16) & 0x7FFF);
}

int16_t WaitTimeToSeconds(uint8_t code) {
    if (code <= 60) return code;
    return static_cast<int16_t>((code - 54) * 10);
}

void TimerProcAccessItem(HWND hWnd, UINT, UINT, DWORD) {
    --Timer_VCD20_Counter;
    TRACE("Timer_VCD20_Counter = %d sec.\n", Timer_VCD20_Counter);
    if (Timer_VCD20_Counter > 0) return;
    KillTimer(hWnd, Timer_VCD20);
    OutputDebugString(" TimerProcAccessItem()\n");
    GetFileInfo(hWnd);
}

void TimerProcAccessPSD(HWND hWnd, UINT, UINT, DWORD) {
    if (CountDown()) return;
    KillTimer(hWnd, Timer_VCD20);
    OutputDebugString(" TimerProcAccessPSD()\n");
    if (PSD.type == PSD_PLAY_LIST)
        AccessPSD(hWnd, PSD_NEXT, 0);
    else if (PSD.type == PSD_SELECTION_LIST && PSD.psd.sl.loop_count != 0 && SL_loop_count >= PSD.psd.sl.loop_count)
        AccessPSD(hWnd, PSD_NEXT, 0);
    else
        AccessPSD(hWnd, PSD_OFFSET, PSD_NO_LIST);  // the selection list's item once more
}

void SelectionTimeOut(HWND hWnd) {
    if (PSD.type != PSD_SELECTION_LIST) return;
    if (PSD.psd.sl.time_out_offset != PSD_NO_LIST) {
        AccessPSD(hWnd, PSD_OFFSET, PSD.psd.sl.time_out_offset);
        return;
    }
    // A list without selections has nothing to choose: the menu stays until the viewer acts.
    if (PSD.item_num == 0) {
        OutputDebugString("rand_select - no selection ->wait\n");
        return;
    }
    const uint16_t r = static_cast<uint16_t>(static_cast<uint16_t>(RandomNumber()) % PSD.item_num);
    TRACE("rand_select= %d \n", r);
    if (Is_Playing == 1 || Is_Paused == 1) {
        SendMCI(hWnd, "stop mcidrv ");
        Is_Playing = 0;
        Is_Paused = 0;
    }
    AccessPSD(hWnd, PSD_OFFSET, LOWORD(static_cast<uint32_t>(GetItemNum(r))));
}

void TimerProcSelectionTimeOut(HWND hWnd, UINT, UINT, DWORD) {
    if (CountDown()) return;
    KillTimer(hWnd, Timer_VCD20);
    SelectionTimeOut(hWnd);
}

namespace {
void WaitASecond(HWND hWnd, FARPROC procedure) {
    Timer_VCD20_Counter = 1;
    SetTimer(hWnd, Timer_VCD20, 1000, reinterpret_cast<TIMERPROC>(procedure));
}
}  // namespace

void WaitBeforeGoingRound(HWND hWnd, FARPROC procedure) {
    OutputDebugString("  the walk came round without playing ->wait 1 sec.\n");
    WaitASecond(hWnd, procedure);
}

void WaitBeforeGoingOn(HWND hWnd, FARPROC procedure) {
    OutputDebugString("  the walk ran through many lists in a second ->wait 1 sec.\n");
    WaitASecond(hWnd, procedure);
}

void TimerProcAutoPause(HWND hWnd, UINT, UINT, DWORD) {
    if (CountDown()) return;
    KillTimer(hWnd, Timer_VCD20);
    SendMCI(hWnd, "resume mcidrv notify ");
    Is_Paused = 0;
    Is_Playing = 1;
}
