// Selection by number (typed, or from a click on a selection's area in the picture) and the
// mapping of clicks in the video window onto the areas of a selection list.
#include "media/video_window.h"
#include "state/state.h"
#include "disc/disc.h"
#include "media/media.h"
#include "media/reply_number.h"
#include "panel/panel.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

void ForgetNumber() {
    Number_Keys[0] = 0;
    Number_Key_Count = 0;
}

// The seek of a disc without playback control to the start of the typed track.
void JumpToTrack(HWND hWnd) {
    const HCURSOR old_cursor = SetCursor(LoadCursor(0, IDC_WAIT));
    SendMCI(hWnd, "set mcidrv time format tmsf ");
    SendMCI(hWnd, "seek mcidrv to %s ", Number_Keys);
    SendMCI(hWnd, "set mcidrv time format ms ");
    SetCursor(old_cursor);
    ShowTimeAfterSeek(hWnd);
}

}  // namespace

void TimerProcNumber(HWND hWnd, UINT, UINT, DWORD) {
    OutputDebugString("\n>>>> timer in\n");
    KillTimer(hWnd, TIMER_NUMBER);
    Typed_Number = ReplyNumber(Number_Keys);
    if (PBC_Active == 1) {
        if (PSD.type != PSD_SELECTION_LIST || PSD.psd.sl.default_offset == PSD_MULTI_DEFAULT_NO_NUMBERS) {
            OutputDebugString("Do nothing!!!!!(Not Selection List or Offset is 0xFFFD)\n");
            ForgetNumber();
            return;
        }
        const uint8_t numkey = static_cast<uint8_t>(Typed_Number & 0xFF);
        TRACE("numkey= %d\nitem_base= %d\nitem_num= %d\n", numkey, PSD.psd.sl.item_base, PSD.item_num);
        if (numkey < PSD.psd.sl.item_base || numkey >= PSD.psd.sl.item_base + PSD.item_num) {
            OutputDebugString("  TimerProcNumber - <numkey out of range>\n");
        } else {
            KillTimer(hWnd, Timer_VCD20);
            StopPlayItem(hWnd);
            const uint8_t i = static_cast<uint8_t>(numkey - PSD.psd.sl.item_base);
            const uint16_t offset = LOWORD(static_cast<uint32_t>(GetItemNum(i)));
            TRACE("numkey= %d ==> GetItemNum= %u \n", i, offset);
            AccessPSD(hWnd, PSD_OFFSET, offset);
        }
    } else if (Disc_Opened == 1 && Typed_Number >= 0 && Typed_Number <= Last_Track) {
        // Only a whole disc has tracks to jump to; with nothing open, or a file, the number
        // would only bring up error boxes.
        JumpToTrack(hWnd);
    }
    ForgetNumber();
    OutputDebugString("<<<< timer out\n");
}

int16_t ProcessVideoWindowMouseInput(HWND, int16_t x, int16_t y) {
    if (PSD.type != PSD_SELECTION_LIST || PSD.psd.sl.default_offset == PSD_MULTI_DEFAULT_NO_NUMBERS) {
        OutputDebugString("\n(Not Selection List or Offset is 0xFFFD) Do nothing!!!!!\n");
        ForgetNumber();
        SwitchActiveWindow('M');
        return 0;
    }
    RECT client;
    GetClientRect(hWND_video, &client);
    const int16_t w = static_cast<int16_t>(client.right - client.left);
    const int16_t h = static_cast<int16_t>(client.bottom - client.top);

    int16_t f = -1;
    int16_t rx = 0, ry = 0;
    if (PointOnSource(x, y, &rx, &ry)) {
        TRACE("\nmouse input(%d,%d)\nwindow size(%d,%d)\nsource size(%d,%d)\nrelative position(%d,%d)\n", x, y, w, h,
              Source_Width, Source_Height, rx, ry);
        OutputDebugString("Show Rectangle OK!\n");

        int16_t k = -1;
        for (int16_t i = 0; i < 4 && k < 0; ++i) {
            const AreaRecord& a = Special_Areas[i];
            if (SourcePointInArea(a.x1, a.y1, a.x2, a.y2, rx, ry)) k = i;
        }
        TRACE("button action =>[%d]\n", k);
        if (k >= 0) {
            KillTimer(hWND_panel, TIMER_NUMBER);
            KillTimer(hWND_panel, Timer_VCD20);
            switch (k) {
                case 0: CommandPreviousPBC(hWND_panel); break;
                case 1: CommandNextPBC(hWND_panel); break;
                case 2: CommandReturn(hWND_panel); break;
                default: CommandDefault(hWND_panel); break;
            }
            return 0;
        }

        // The table holds the entries of the last list read, which is this one.
        const int n = PSD.item_num < Item_Table_Capacity ? PSD.item_num : Item_Table_Capacity;
        for (int16_t i = 0; Item_Table && i < n && f < 0; ++i) {
            const Item_Entry& e = Item_Table[i];
            if (SourcePointInArea(e.x1, e.y1, e.x2, e.y2, rx, ry)) f = i;
        }
        TRACE("Button Select =>[%d/%d]\n", f, PSD.item_num);
    }
    if (f == -1) {
        OutputDebugString("[act = -1] : nothing selected!!");
        SwitchActiveWindow('M');
        return 0;
    }
    wsprintf(Number_Keys, "%d", f + PSD.psd.sl.item_base);
    Number_Key_Count = 0;
    SetTimer(hWND_panel, TIMER_NUMBER, 0, reinterpret_cast<TIMERPROC>(lpfnTimerProcNumber));
    return 0;
}

// Digits from the keys and the digit buttons, collected into the number TimerProcNumber takes.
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
