#include "app/media_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/state.h"
#include "commands/commands.h"
#include "disc/catalog.h"
#include "disc/psd.h"
#include "disc/volume_set.h"
#include "media/reply_number.h"
#include "panel/panel.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

constexpr int32_t Volume_Step = 62;  // one press of Volume Increase or Decrease

bool MediaIsOpen() { return File_Loaded != 0 || Disc_Opened != 0; }

// A request does what the button does, in the mode the panel is in.
void Press(CommandId id) { RunCommand(id, hWND_panel); }

std::string AlbumName() {
    std::string a(Album_ID, strnlen(Album_ID, sizeof Album_ID));
    const auto first = a.find_first_not_of(' ');
    if (first == std::string::npos) return "Video CD";
    return a.substr(first, a.find_last_not_of(' ') - first + 1);
}

std::string FileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

// The position bar answers for files and whole discs, where lengths and positions are times.
bool CanSeek() { return MediaIsOpen() && PBC_Active != 1 && Video_Length_ms > 0; }

int64_t PositionMs() {
    if (!CanSeek()) return 0;
    char reply[64] = "";
    // The same query the position bar makes, without its trace: a client may ask often.
    mciSendString("set mcidrv time format ms ", reply, sizeof reply, 0);
    if (mciSendString("status mcidrv position ", reply, sizeof reply, 0) != 0) return Video_Position_ms;
    return ReplyNumber(reply);
}

// The knob put where the time is, then the knob's own seek. A client that seeks while it plays
// expects it to play on: where a driver ends the play at a seek, the Play key follows, as a user
// would press it, posted so that it comes after the driver's notice (and does nothing where the
// play went on).
void SeekTo(int64_t ms) {
    const bool playing = Is_Playing == 1 && Is_Paused != 1;
    if (ms < 0) ms = 0;
    if (ms > Video_Length_ms) ms = Video_Length_ms;
    Knob_Offset = static_cast<int16_t>(ms * 152 / Video_Length_ms);
    DrawPositionBar(hWND_panel);
    SeekFromKnob(hWND_panel);
    if (playing) PostMessage(hWND_panel, WM_CHAR, '\r', 0);  // the Play key
}

class Controls final : public plat::MediaPlayer {
public:
    plat::MediaState media_state() override {
        plat::MediaState s;
        s.volume = Volume / 999.0;
        if (!hWND_panel || !MediaIsOpen()) return s;
        s.status = Is_Paused == 1   ? plat::PlaybackStatus::paused
                   : Is_Playing == 1 ? plat::PlaybackStatus::playing
                                     : plat::PlaybackStatus::stopped;
        // With the disc's menus the walk goes on between items (a list's wait, a menu waiting
        // for its time-out) until an end list; Stop there pauses the item.
        if (PBC_Active == 1 && Is_Paused != 1 && PSD.type != PSD_END_LIST) s.status = plat::PlaybackStatus::playing;
        s.can_play = s.can_pause = s.can_go_next = s.can_go_previous = true;
        if ((PBC_Active == 1 || Disc_Opened == 1) && DiscInSet()) s.disc_number = Volume_Number;
        if (PBC_Active == 1) {
            s.title = AlbumName() + " list " + std::to_string(PSD_Offset);
            s.track_id = "/org/vornet/list/" + std::to_string(PSD_Offset);
            // What Next and Previous do with the disc's menus: the list's links, and within a
            // play list its items.
            const bool play_list = PSD.type == PSD_PLAY_LIST, selection = PSD.type == PSD_SELECTION_LIST;
            const bool item_ahead = play_list && (PL_Item_Waiting == 1 ? PL_item_index < PL_item_count
                                                                        : PL_item_index + 1 < PL_item_count);
            s.can_go_next = item_ahead || ((play_list || selection) && PSD.next_offset != PSD_NO_LIST);
            s.can_go_previous = (play_list || selection) && PSD.previous_offset != PSD_NO_LIST;
        } else if (Disc_Opened == 1) {
            s.title = AlbumName() + " track " + std::to_string(Current_Track);
            s.track_id = "/org/vornet/track/" + std::to_string(Current_Track < 0 ? 0 : Current_Track);
            s.can_go_next = Current_Track < Last_Track;
            s.can_go_previous = Current_Track > 0;
        } else {
            // The driver names the file it holds, however it was opened.
            char reply[256] = "";
            if (mciSendString("info mcidrv file", reply, sizeof reply, 0) != 0 || !reply[0])
                std::snprintf(reply, sizeof reply, "%s", Current_File);
            s.title = FileName(reply);
            s.track_id = "/org/vornet/file";
        }
        if (CanSeek()) s.length_us = static_cast<int64_t>(Video_Length_ms) * 1000;
        s.can_seek = CanSeek();
        return s;
    }

    int64_t media_position_us() override { return PositionMs() * 1000; }

    bool media_request(const plat::MediaRequest& r) override {
        if (!hWND_panel) return false;
        switch (r.command) {
            case plat::MediaCommand::raise:
                if (IsIconic(hWND_panel)) ShowWindow(hWND_panel, SW_RESTORE);
                BringWindowToTop(hWND_panel);
                SetActiveWindow(hWND_panel);
                return false;
            case plat::MediaCommand::quit: Press(BTN_POWER); return false;
            case plat::MediaCommand::play:
                // The Pause button resumes a paused medium; Play (Default with menus) starts one.
                if (Is_Paused == 1) Press(BTN_PAUSE);
                else if (Is_Playing != 1) Press(BTN_PLAY);
                return false;
            case plat::MediaCommand::pause:
                if (Is_Playing == 1 && Is_Paused != 1) Press(BTN_PAUSE);
                return false;
            case plat::MediaCommand::play_pause:
                Press(Is_Playing == 1 || Is_Paused == 1 ? BTN_PAUSE : BTN_PLAY);
                return false;
            case plat::MediaCommand::stop: Press(BTN_STOP); return false;
            case plat::MediaCommand::next: Press(BTN_NEXT); return false;
            case plat::MediaCommand::previous: Press(BTN_PREVIOUS); return false;
            case plat::MediaCommand::seek:
                if (!CanSeek()) return false;
                SeekTo(PositionMs() + r.time_us / 1000);
                return true;
            case plat::MediaCommand::set_position: {
                if (!CanSeek() || r.track_id != media_state().track_id) return false;
                if (r.time_us < 0 || r.time_us / 1000 > Video_Length_ms) return false;
                SeekTo(r.time_us / 1000);
                return true;
            }
            case plat::MediaCommand::set_volume: {
                // Volume Increase and Decrease, as often as it takes to come nearest.
                double v = r.volume < 0 ? 0 : r.volume > 1 ? 1 : r.volume;
                const int32_t target = static_cast<int32_t>(v * 999 + 0.5);
                for (int i = 0; i < 20; ++i) {
                    const int32_t before = Volume;
                    if (target >= Volume + Volume_Step / 2 + 1 && Volume < 999) Press(BTN_VOLUME_UP);
                    else if (target <= Volume - Volume_Step / 2 - 1 && Volume > 0) Press(BTN_VOLUME_DOWN);
                    if (Volume == before) break;
                }
                return false;
            }
        }
        return false;
    }
};

}  // namespace

plat::MediaPlayer& PlayerMediaControls() {
    static Controls controls;
    return controls;
}
