// The control panel's window procedure while a Video CD 2.0 disc plays under playback control.
// WndProcVCD hands it every message then. The panel works as always; the transport buttons take
// their playback-control meaning, and the end of each play item takes the next step of the
// current list: the next item, a wait, another loop, or another list.
#include "app/app.h"
#include "commands/commands.h"
#include "app/state.h"
#include "disc/disc.h"
#include "media/media.h"
#include "panel/panel.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

void StartWait(HWND hWnd, FARPROC procedure) {
    SetTimer(hWnd, Timer_VCD20, 1000, reinterpret_cast<TIMERPROC>(procedure));
}

// A play item of a play list ended: the next item, a wait, or the next list.
void PlayListItemEnded(HWND hWnd) {
    OutputDebugString("  Play List ");
    ++PL_item_index;
    const uint8_t wait = PSD.psd.pl.play_item_wait_time;
    if (wait == 0) {
        OutputDebugString("- no wait\n");
        if (PL_item_index < PL_item_count)
            GetFileInfo(hWnd);
        else if (WalkComesRoundAtOnce(PSD.next_offset))
            WaitBeforeGoingRound(hWnd, lpfnTimerProcAccessPSD);
        else
            AccessPSD(hWnd, PSD_NEXT, 0);
    } else if (wait == 255) {
        OutputDebugString("- infinite wait\n");
        PL_Item_Waiting = 1;
    } else {
        OutputDebugString("- wait for timer - ");
        PL_Item_Waiting = 1;
        Timer_VCD20_Counter = WaitTimeToSeconds(wait);
        TRACE("%d sec.\n", Timer_VCD20_Counter);
        const bool last = PL_item_index >= PL_item_count;
        const UINT result = SetTimer(hWnd, Timer_VCD20, 1000,
                                     reinterpret_cast<TIMERPROC>(last ? lpfnTimerProcAccessPSD : lpfnTimerProcAccessItem));
        TRACE(" Timer_VCD20 return %u\n", result);
    }
}

// The play item of a selection list ended: play it again after a pause, or, when its loops are
// done, wait for the time-out (or for the viewer).
void SelectionListItemEnded(HWND hWnd) {
    OutputDebugString("  Selection List ");
    ++SL_loop_count;
    TRACE("- (SL_loop_count= %d)", SL_loop_count);
    if (PSD.psd.sl.loop_count != 0 && SL_loop_count >= PSD.psd.sl.loop_count) {
        SL_loop_count = 0;
        OutputDebugString(" - loop_count finished\n");
        const uint8_t wait = PSD.psd.sl.wait_time_for_time_out;
        if (wait == 255) {
            OutputDebugString("- infinite wait\n");
        } else if (wait == 0) {
            // No wait: the time-out comes at once, to the same place a timed wait leads.
            OutputDebugString("- no wait\n");
            const uint16_t next = PSD.psd.sl.time_out_offset != PSD_NO_LIST ? PSD.psd.sl.time_out_offset : PSD_Offset;
            if (WalkComesRoundAtOnce(next))
                WaitBeforeGoingRound(hWnd, lpfnTimerProcSelectionTimeOut);
            else
                SelectionTimeOut(hWnd);
        } else {
            OutputDebugString("- wait for timer\n");
            Timer_VCD20_Counter = WaitTimeToSeconds(wait);
            StartWait(hWnd, lpfnTimerProcSelectionTimeOut);
        }
    } else {
        Timer_VCD20_Counter = 5;
        StartWait(hWnd, lpfnTimerProcAccessPSD);
    }
}

void OnMCINotify(HWND hWnd, WPARAM code) {
    switch (code) {
        case MCI_NOTIFY_AUTO_PAUSE:
            OutputDebugString("MCI_NOTIFY_AUTO_PAUSE\n");
            Is_Paused = 1;
            Is_Playing = 0;
            // Only a play list gives a wait for its pause points; elsewhere the picture goes on
            // after a second.
            Timer_VCD20_Counter =
                WaitTimeToSeconds(PSD.type == PSD_PLAY_LIST ? PSD.psd.pl.auto_pause_wait_time : 0);
            StartWait(hWnd, lpfnTimerProcAutoPause);
            break;
        case MCI_NOTIFY_SUCCESSFUL:
            Is_Paused = 0;
            Is_Playing = 0;
            OutputDebugString("MCI_NOTIFY_SUCCESSFUL\n");
            KnobToEnd(hWnd);
            if (CDDA_Opened == 1) {
                SendMCI(hWnd, "close cdda ");
                CDDA_Opened = 0;
            }
            if (PSD.type == PSD_PLAY_LIST)
                PlayListItemEnded(hWnd);
            else if (PSD.type == PSD_SELECTION_LIST)
                SelectionListItemEnded(hWnd);
            break;
        case MCI_NOTIFY_SUPERSEDED:
            OutputDebugString("MCI_NOTIFY_SUPERSEDED");
            Is_Playing = 0;
            break;
        case MCI_NOTIFY_ABORTED:
            OutputDebugString("MCI_NOTIFY_ABORTED\n");
            break;
        case MCI_NOTIFY_FAILURE:
            OutputDebugString("MCI_NOTIFY_FAILURE");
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

LRESULT WndProcVCD20(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            KeepPanelPosition(hWnd);
            StopAndClose(hWnd);
            PostQuitMessage(0);
            return 0;
        case WM_ENDSESSION:
            StopAndClose(hWnd);
            return 0;
        case WM_SIZE:
            if (!IsIconic(hWnd))
                SetWindowLong(hWnd, GWL_STYLE, GetWindowLong(hWnd, GWL_STYLE) & ~static_cast<LONG>(WS_MINIMIZEBOX));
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
        case WM_VCD_NEXT_VOLUME:
            // The walk reached the end list: the set's next disc takes over, unless the user
            // has gone elsewhere in the meantime.
            if (PSD.type == PSD_END_LIST) OpenSetVolume(hWnd, static_cast<int16_t>(wParam));
            return 0;
        case MM_MCINOTIFY:
            OnMCINotify(hWnd, wParam);
            return 0;
        default:
            return DefWindowProc(hWnd, message, wParam, lParam);
    }
}
