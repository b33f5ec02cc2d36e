// The PSD interpreter: entering a list and starting the play item that the current list names.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "state/state.h"
#include "disc/disc.h"
#include "media/media.h"
#include "media/video_window.h"
#include "panel/panel.h"
#include "media/reply_number.h"
#include "pbc/pbc.h"

using namespace win;

int16_t Current_Entry;
uint16_t PSD_Offset;
int16_t PL_Item_Waiting;

namespace {
// When each list was last entered (the clock's milliseconds), to tell a walk that comes round.
std::map<uint16_t, DWORD>& ListEnteredAt() {
    static std::map<uint16_t, DWORD> at;
    return at;
}
}  // namespace

namespace {

// StartPlayItem's results.
constexpr int16_t ITEM_STARTED = 0, ITEM_NO_FILE = 1, ITEM_SKIPPED = 2;
// EnterList's result when a skip chain came back to a list it had skipped through.
constexpr int16_t LIST_CAME_BACK = 3;

// The lists that one chain of skipped items has left through their next link.
struct SkipChain {
    std::vector<bool> left = std::vector<bool>(0x10000, false);
};

void SendAudioChannel(HWND hWnd) {
    const char* channel = nullptr;
    switch (Audio_Channel) {
        case 0: channel = "left"; break;
        case 1: channel = "right"; break;
        case 2: channel = "stereo"; break;
        default: return;
    }
    SendMCI(hWnd, "setaudio mcidrv source to %s ", channel);
}

void TraceRecord() {
    char text[256];
    wsprintf(text, "\n--------AccessPSD\nPSD.type= %#X\nPSD.item_num= %d\nPSD.previous_offset= %#X\nPSD.next_offset= %#X\n",
             PSD.type, PSD.item_num, PSD.previous_offset, PSD.next_offset);
    OutputDebugString(text);
    if (PSD.type == PSD_PLAY_LIST) {
        wsprintf(text, "PSD.psd.pl.playing_time= %d\nPSD.psd.pl.play_item_wait_time= %d\nPSD.psd.pl.auto_pause_wait_time= %d\n----------\n",
                 PSD.psd.pl.playing_time, PSD.psd.pl.play_item_wait_time, PSD.psd.pl.auto_pause_wait_time);
        OutputDebugString(text);
    } else if (PSD.type == PSD_SELECTION_LIST) {
        wsprintf(text,
                 "PSD.psd.sl.play_item_no= %d\nPSD.psd.sl.default_offset= %#X\nPSD.psd.sl.time_out_offset= %#X\n"
                 "PSD.psd.sl.item_base= %d\nPSD.psd.sl.wait_time_for_time_out= %d\nPSD.psd.sl.loop_count= %d\n"
                 "PSD.psd.sl.jump_timing= %d\n--------\n",
                 PSD.psd.sl.play_item_no, PSD.psd.sl.default_offset, PSD.psd.sl.time_out_offset, PSD.psd.sl.item_base,
                 PSD.psd.sl.wait_time_for_time_out, PSD.psd.sl.loop_count, PSD.psd.sl.jump_timing);
        OutputDebugString(text);
    }
}

// A CD audio play item on the system's CD audio device.
int16_t StartAudioTrack(HWND hWnd) {
    if (LOWORD(SendMCIQuietTraced(hWnd, "open cdaudio alias cdda ")) != 0) {
        OutputDebugString("[CDDA] open cdaudio failure!\n");
        return ITEM_SKIPPED;
    }
    CDDA_Opened = 1;
    SendAudioChannel(hWnd);
    SendMCITraced(hWnd, "set cdda time format tmsf ");
    SendMCI(hWnd, "status cdda number of tracks ");
    const int32_t tracks = ReplyNumber(MCI_Reply);
    const int t = PlayItemFile.track;
    if (t == tracks)
        SendMCITraced(hWnd, "play cdda from %d notify ", t);
    else
        SendMCITraced(hWnd, "play cdda from %d to %d notify ", t, t + 1);
    Is_Playing = 1;
    Is_Paused = 0;
    return ITEM_STARTED;
}

// An MPEG play item (track, entry point or segment) on mcidrv.
int16_t StartMPEGFile(HWND hWnd) {
    File_Loaded = 1;
    Disc_Opened = 0;
    Is_Playing = 0;
    std::strcpy(Current_File, PlayItemFile.path);
    SendMCI(hWnd, "load mcidrv %s ", Current_File);
    if (hWND_video == 0) {
        // The video window of the first item that shows a picture, centred at the source's size.
        ReadVideoSource(hWnd, nullptr);
        CreateVideoWindow();
    }
    SendMCI(hWnd, "window mcidrv handle %d ", hWND_video);
    SendMCI(hWnd, "setaudio mcidrv left volume to %ld ", static_cast<long>(Volume));
    SendMCI(hWnd, "setaudio mcidrv right volume to %ld ", static_cast<long>(Volume));
    SendAudioChannel(hWnd);
    SendMCI(hWnd, "set mcidrv time format sectors ");

    // Amounts in sectors; the playing time counts fifteenths of a second, 5 sectors each.
    // A start before the disc's first sector is bad disc data: play from the start of the file.
    const long s = PlayItemFile.start_sector > 0 ? PlayItemFile.start_sector : 0;
    const long t = PSD.type == PSD_PLAY_LIST ? PSD.psd.pl.playing_time : 0;
    DWORD refused;
    if (s == 0 && t == 0) {
        refused = SendMCI(hWnd, "play mcidrv notify ");
    } else if (s == 0) {
        SendMCI(hWnd, "status mcidrv start position ");
        const long p = ReplyNumber(MCI_Reply);
        refused = SendMCI(hWnd, "play mcidrv to %ld notify ", p + 5 * t);
    } else if (t == 0) {
        refused = SendMCI(hWnd, "play mcidrv from %ld notify ", s);
    } else {
        refused = SendMCI(hWnd, "play mcidrv from %ld to %ld notify ", s, s + 5 * t);
    }
    if (refused != 0) {
        CloseDriver(hWnd);
        return ITEM_STARTED;
    }
    Is_Playing = 1;
    Is_Paused = 0;
    return ITEM_STARTED;
}

// GetFileInfo's steps up to the start of the item; a skipped item is left to the caller.
int16_t StartPlayItem(HWND hWnd) {
    PL_Item_Waiting = 0;
    int32_t pin;
    switch (PSD.type) {
        case PSD_PLAY_LIST: pin = GetItemNum(PL_item_index); break;
        case PSD_SELECTION_LIST: pin = PSD.psd.sl.play_item_no; break;
        case PSD_END_LIST:
            OutputDebugString("PSD_END_LIST_ID    ->return\n");
            return ITEM_STARTED;
        default:
            OutputDebugString("PSD.type is not PLAY, SELECTION, END      ->return\n");
            return ITEM_STARTED;
    }
    TRACE("    pin = %ld => ", static_cast<long>(pin));
    if (!GetPlayItemFile(&PlayItemFile, LOWORD(static_cast<uint32_t>(pin)))) {
        OutputDebugString("GetFileInfo False!!!!!\n");
        return ITEM_NO_FILE;
    }
    OutputDebugString(PlayItemFile.path);
    OutputDebugString("\n");
    KnobToStart(hWnd);
    // A CD audio track still open here would keep its alias and refuse the next audio item.
    if (CDDA_Opened == 1) {
        SendMCI(hWnd, "stop cdda ");
        SendMCI(hWnd, "close cdda ");
    }
    CDDA_Opened = 0;
    if (PlayItemFile.kind == ITEM_CDDA) return StartAudioTrack(hWnd);
    return StartMPEGFile(hWnd);
}

// AccessPSD's steps; the first item of the list entered is started but not skipped here. A
// chain of skipped items passes its record, and a list it already left ends the walk.
int16_t EnterList(HWND hWnd, int16_t mode, uint16_t offset, const SkipChain* chain) {
    PL_Item_Waiting = 0;
    PL_item_count = 0;
    PL_item_index = 0;
    uint16_t target = offset;
    switch (mode) {
        case PSD_FIRST: target = 0; break;
        case PSD_PREVIOUS: target = PSD.previous_offset; break;
        case PSD_NEXT: target = PSD.next_offset; break;
        case PSD_OFFSET: break;
        default: return ITEM_STARTED;
    }
    if ((mode == PSD_PREVIOUS || mode == PSD_NEXT) && target == PSD_NO_LIST) return ITEM_STARTED;
    if (!(mode == PSD_OFFSET && target == PSD_NO_LIST)) {
        // A list that cannot be read leaves PSD as it was: that list is entered again.
        if (GetItemInfo(&PSD, target)) {
            PSD_Offset = target;
            // A list read anew starts its loops from the first; the loops of a selection list
            // enter it again without reading it and keep counting.
            SL_loop_count = 0;
        }
        if (Last_PSD.type == PSD_END_LIST) PSD.type = PSD_END_LIST;
    }
    TraceRecord();
    ListEnteredAt()[PSD_Offset] = GetTickCount();
    SelectionAreasFollow();

    const HCURSOR old_cursor = SetCursor(LoadCursor(0, IDC_WAIT));
    int16_t result = ITEM_STARTED;
    if (chain && chain->left[PSD_Offset] && (PSD.type == PSD_PLAY_LIST || PSD.type == PSD_SELECTION_LIST)) {
        // Every item of the lists round this loop was skipped: nothing here can play.
        TRACE("  list %#X skipped already ->walk ends\n", PSD_Offset);
        result = LIST_CAME_BACK;
    } else if (PSD.type == PSD_PLAY_LIST) {
        PL_item_index = 0;
        PL_item_count = PSD.item_num;
        result = StartPlayItem(hWnd);
    } else if (PSD.type == PSD_SELECTION_LIST) {
        result = StartPlayItem(hWnd);
    } else if (PSD.type == PSD_END_LIST && DiscInSet()) {
        // The film goes on on the set's next disc, once this walk has returned: the disc that
        // a Super Video CD's end list names, else the one after this.
        int16_t next = static_cast<int16_t>(Volume_Number + 1);
        if (Disc_Is_SVCD && End_List_Next_Disc != 0) next = End_List_Next_Disc;
        if (next != Volume_Number && next >= 1 && next <= Volume_Count)
            PostMessage(hWND_panel, WM_VCD_NEXT_VOLUME, static_cast<WPARAM>(next - Volume_Number), 0);
    }
    SetCursor(old_cursor);
    return result;
}

// Skipped items start the next item, or enter the next list, at once. The chain is walked as a
// loop, and it ends when it comes back to a list it has already left: lists that link round
// with nothing playable in them would otherwise skip for ever.
void SkipItems(HWND hWnd) {
    SkipChain chain;
    for (;;) {
        ++PL_item_index;
        int16_t result;
        if (PL_item_index < PL_item_count) {
            result = StartPlayItem(hWnd);
        } else {
            chain.left[PSD_Offset] = true;
            result = EnterList(hWnd, PSD_NEXT, 0, &chain);
        }
        if (result != ITEM_SKIPPED) return;
    }
}

}  // namespace

int16_t AccessPSD(HWND hWnd, int16_t mode, uint16_t offset) {
    if (EnterList(hWnd, mode, offset, nullptr) == ITEM_SKIPPED) SkipItems(hWnd);
    return 0;
}

int16_t GetFileInfo(HWND hWnd) {
    const int16_t result = StartPlayItem(hWnd);
    if (result == ITEM_SKIPPED) SkipItems(hWnd);
    return result == ITEM_NO_FILE ? 1 : 0;
}

bool WalkComesRoundAtOnce(uint16_t offset) {
    const auto it = ListEnteredAt().find(offset);
    return it != ListEnteredAt().end() && GetTickCount() - it->second < 1000;
}

void ResetPBCState() {
    ListEnteredAt().clear();
    Random_State = 1;
    Current_Entry = 0;
    PSD_Offset = 0;
    PL_Item_Waiting = 0;
    Selection_Areas_Shown = 0;
}
