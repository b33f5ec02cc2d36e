// Return, Previous, Next and Default under playback control: the links of the current list, the
// items of a play list, and the multi-default that follows the entry point being played.
#include "state/state.h"
#include "disc/disc.h"
#include "media/media.h"
#include "media/reply_number.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

// Something is open to navigate in. A disc under playback control counts even before any MPEG
// item was loaded: its first item may have had no file, or be a CD audio track.
bool MediaOpen() { return File_Loaded == 1 || Disc_Opened == 1 || CDDA_Opened == 1 || PBC_Active == 1; }

void KillWaitTimer(HWND hWnd) { KillTimer(hWnd, Timer_VCD20); }

// The selection of the entry point being played, for the default offsets 0xFFFD and 0xFFFE.
void MultiDefault(HWND hWnd) {
    SendMCI(hWnd, "set mcidrv time format sectors ");
    SendMCI(hWnd, "status mcidrv position ");
    const int32_t p = ReplyNumber(MCI_Reply);
    Current_Entry = -1;
    for (uint16_t i = 0; i < Entry_Count && i < MAX_ENTRIES; ++i) {
        const EntryRecord& e = Entry_Table[i];
        if (e.track < PlayItemFile.track) continue;
        if (e.track > PlayItemFile.track) break;
        if (e.start_sector > p) break;
        ++Current_Entry;
    }
    if (Current_Entry == -1) return;
    TRACE("Current_Entry= %d \n", Current_Entry);
    AccessPSD(hWnd, PSD_OFFSET, LOWORD(static_cast<uint32_t>(GetItemNum(static_cast<uint16_t>(Current_Entry)))));
}

}  // namespace

// Every command stops a CD audio item on its own device: a plain "stop mcidrv " would leave the
// track sounding under the list that is entered next.
void StopPlayItem(HWND hWnd) {
    if (Is_Playing != 1 && Is_Paused != 1) return;
    if (CDDA_Opened == 1) {
        SendMCI(hWnd, "stop cdda ");
        SendMCI(hWnd, "close cdda ");
        CDDA_Opened = 0;
    } else {
        SendMCI(hWnd, "stop mcidrv ");
    }
    Is_Paused = 0;
    Is_Playing = 0;
}

int16_t CommandReturn(HWND hWnd) {
    if (!MediaOpen() || PSD.return_offset == PSD_NO_LIST) return 0;
    SL_loop_count = 0;
    KillWaitTimer(hWnd);
    StopPlayItem(hWnd);
    AccessPSD(hWnd, PSD_OFFSET, PSD.return_offset);
    return 0;
}

int16_t CommandPreviousPBC(HWND hWnd) {
    if (!MediaOpen() || PSD.previous_offset == PSD_NO_LIST) return 0;
    if (PSD.type == PSD_PLAY_LIST) {
        KillWaitTimer(hWnd);
        StopPlayItem(hWnd);
        if (PSD.item_num == 1 || PL_item_index == 0) {
            AccessPSD(hWnd, PSD_PREVIOUS, 0);
        } else {
            --PL_item_index;
            GetFileInfo(hWnd);
        }
    } else if (PSD.type == PSD_SELECTION_LIST) {
        SL_loop_count = 0;
        KillWaitTimer(hWnd);
        StopPlayItem(hWnd);
        AccessPSD(hWnd, PSD_PREVIOUS, 0);
    }
    return 0;
}

int16_t CommandNextPBC(HWND hWnd) {
    if (!MediaOpen()) return 0;
    if (PSD.type == PSD_PLAY_LIST) {
        KillWaitTimer(hWnd);
        StopPlayItem(hWnd);
        // During the wait before an item, that item is the next one: the end of the last item
        // has already counted it, and counting again would pass over it unplayed.
        if (PL_Item_Waiting == 0) ++PL_item_index;
        if (PL_item_index < PL_item_count)
            GetFileInfo(hWnd);
        else
            AccessPSD(hWnd, PSD_NEXT, 0);
    } else if (PSD.type == PSD_SELECTION_LIST && PSD.next_offset != PSD_NO_LIST) {
        SL_loop_count = 0;
        KillWaitTimer(hWnd);
        StopPlayItem(hWnd);
        AccessPSD(hWnd, PSD_NEXT, 0);
    }
    return 0;
}

int16_t CommandDefault(HWND hWnd) {
    if (!MediaOpen() || PSD.type != PSD_SELECTION_LIST || PSD.psd.sl.default_offset == PSD_NO_LIST) return 0;
    KillWaitTimer(hWnd);
    StopPlayItem(hWnd);
    const uint16_t offset = PSD.psd.sl.default_offset;
    if (offset != PSD_MULTI_DEFAULT && offset != PSD_MULTI_DEFAULT_NO_NUMBERS)
        AccessPSD(hWnd, PSD_OFFSET, offset);
    else
        MultiDefault(hWnd);
    return 0;
}
