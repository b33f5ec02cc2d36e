// The commands behind the panel's buttons and keys: transport, audio, eject, power and the rest.
// Every command is given the control panel: it receives the notifications of the plays started
// here, owns the error boxes and is the window drawn on.
#include "media/video_window.h"
#include "state/state.h"
#include "disc/cdrom.h"
#include "disc/playitem.h"
#include "media/media.h"
#include "panel/panel.h"
#include "media/reply_number.h"

using namespace win;

namespace {

// Indexed by Mute_On: the word that goes between the blanks of "setaudio mcidrv %s ".
const char Mute_Text[2][8] = {" on ", " off "};

bool MediaOpen() { return File_Loaded != 0 || Disc_Opened != 0; }

HCURSOR WaitCursor() { return SetCursor(LoadCursor(0, IDC_WAIT)); }

// Shift alone, Ctrl alone, or both; anything else held (another button) takes the smallest step.
int32_t SeekStepFor(WPARAM keys) {
    switch (keys) {
        case MK_SHIFT: return 240000;
        case MK_CONTROL: return 960000;
        case MK_SHIFT | MK_CONTROL: return 3840000;
        default: return 60000;
    }
}

int32_t Backward(int32_t position, int32_t step) {
    const int64_t p = static_cast<int64_t>(position) - step;
    return p < 0 ? 0 : static_cast<int32_t>(p);
}

int32_t Forward(int32_t position, int32_t step, int32_t length) {
    const int64_t p = static_cast<int64_t>(position) + step;
    return p > length ? length : static_cast<int32_t>(p);
}

int16_t ToTrack(int64_t value) {
    if (value > INT16_MAX) return INT16_MAX;
    if (value < INT16_MIN) return INT16_MIN;
    return static_cast<int16_t>(value);
}

void SetVolume(HWND hWnd, int32_t volume) {
    DrawBarTrack(hWnd);
    if (volume < 0) volume = 0;
    if (volume >= 1000) volume = 999;
    Volume = volume;
    DrawVolumeLine(hWnd);
    DrawBarKnob(hWnd);
    SendMCI(hWnd, "setaudio mcidrv left volume to %ld ", static_cast<long>(Volume));
    SendMCI(hWnd, "setaudio mcidrv right volume to %ld ", static_cast<long>(Volume));
    // The volume timer repeats the step while the button is held and takes the line away after.
    KillTimer(hWnd, TIMER_VOLUME);
    Volume_Ticks = 0;
    SetTimer(hWnd, TIMER_VOLUME, 250, TimerProcVolume);
}

// Next Track and Previous Track on a whole disc: the driver counts the tracks, the time format
// tmsf takes a bare track number as the start of that track. False when the seek was refused.
bool SeekTrack(HWND hWnd, int delta) {
    const HCURSOR previous = WaitCursor();
    SendMCI(hWnd, "status mcidrv current track ");
    Current_Track = ToTrack(static_cast<int64_t>(ReplyNumber(MCI_Reply)) + delta);
    if (delta > 0 && Current_Track > Last_Track) Current_Track = Last_Track;
    if (delta < 0 && Current_Track < 0) Current_Track = 0;
    SendMCI(hWnd, "set mcidrv time format tmsf ");
    if (SendMCI(hWnd, "seek mcidrv to %d ", Current_Track) != 0) {
        CloseDriver(hWnd);
        // The wait is over either way: the cursor must not stay a wait cursor on an idle panel.
        SetCursor(previous);
        return false;
    }
    SendMCI(hWnd, "set mcidrv time format ms ");
    SetCursor(previous);
    return true;
}

void SeekBy(HWND hWnd, WPARAM keys, bool forward) {
    SendMCI(hWnd, "set mcidrv time format ms ");
    SendMCI(hWnd, "status mcidrv position ");
    Video_Position_ms = ReplyNumber(MCI_Reply);
    Seek_Step = SeekStepFor(keys);
    Video_Position_ms = forward ? Forward(Video_Position_ms, Seek_Step, Video_Length_ms)
                                : Backward(Video_Position_ms, Seek_Step);
    if (SendMCI(hWnd, "seek mcidrv to %ld ", static_cast<long>(Video_Position_ms)) != 0) {
        CloseDriver(hWnd);
        return;
    }
    UpdatePositionBar(hWnd);
}

// Under playback control the length is read afresh and the time format goes back to sectors,
// in which the play items are handled.
void SeekByPBC(HWND hWnd, WPARAM keys, bool forward) {
    const HCURSOR previous = WaitCursor();
    SendMCI(hWnd, "set mcidrv time format ms ");
    SendMCI(hWnd, "status mcidrv length ");
    Video_Length_ms = ReplyNumber(MCI_Reply);
    SendMCI(hWnd, "status mcidrv position ");
    Video_Position_ms = ReplyNumber(MCI_Reply);
    Seek_Step = SeekStepFor(keys);
    Video_Position_ms = forward ? Forward(Video_Position_ms, Seek_Step, Video_Length_ms)
                                : Backward(Video_Position_ms, Seek_Step);
    if (SendMCI(hWnd, "seek mcidrv to %ld ", static_cast<long>(Video_Position_ms)) != 0) {
        CloseDriver(hWnd);
        SetCursor(previous);
        return;
    }
    SendMCI(hWnd, "set mcidrv time format sectors ");
    SetCursor(previous);
}

// Pause of the current item (mcidrv or the CD audio track). False when mcidrv refused it.
bool PauseItem(HWND hWnd) {
    if (CDDA_Opened == 1) {
        SendMCI(hWnd, "pause cdda ");
    } else {
        if (SendMCI(hWnd, "pause mcidrv ") != 0) {
            CloseDriver(hWnd);
            return false;
        }
    }
    Is_Paused = 1;
    Is_Playing = 0;
    return true;
}

}  // namespace

void CommandEject(HWND hWnd) {
    const bool in_use = File_Loaded != 0 || Disc_Opened != 0 || PBC_Active == 1 || Force_VCD1 != 0 ||
                        CDDA_Opened != 0;
    if (in_use) {
        CloseDriver(hWnd);
        if (hWND_video != 0) {
            OutputDebugString("DestroyWinodw(hWND_video)\n");
            DestroyWindow(hWND_video);
            hWND_video = 0;
        }
        EjectDisc(DEFAULT_CDROM_DRIVE);
        Door_Open = 1;
        return;
    }
    if (Door_Open == 1) CloseTray(DEFAULT_CDROM_DRIVE);
    else EjectDisc(DEFAULT_CDROM_DRIVE);
    Door_Open = static_cast<int16_t>(1 - Door_Open);
}

void CommandPower(HWND hWnd) {
    StopAndClose(hWnd);
    PostQuitMessage(0);
}

void CommandMinimize(HWND hWnd) {
    // The panel's WM_SIZE takes the style away again when the panel is restored.
    SetWindowLong(hWnd, GWL_STYLE, GetWindowLong(hWnd, GWL_STYLE) | static_cast<LONG>(WS_MINIMIZEBOX));
    ShowWindow(hWnd, SW_MINIMIZE);
}

void CommandConfig(HWND hWnd) {
    if (!MediaOpen()) return;
    SendMCI(hWnd, "configure mcidrv ");
}

void CommandRepeat(HWND hWnd) {
    Repeat_On = static_cast<int16_t>((Repeat_On + 1) % 2);
    InvalidateRect(hWnd, nullptr, FALSE);
}

void CommandRestart(HWND hWnd) {
    if (!MediaOpen()) return;
    SendMCI(hWnd, "play mcidrv from 0 notify ");
    Is_Playing = 1;
    Is_Paused = 0;
}

void CommandAbout(HWND hWnd) { DialogBox(hInst, MAKEINTRESOURCE(202), hWnd, AboutDialogProc); }

void CommandAudioChannel(HWND hWnd) {
    if (!MediaOpen()) return;
    Audio_Channel = static_cast<int16_t>((Audio_Channel + 1) % 3);
    switch (Audio_Channel) {
        case 0: SendMCI(hWnd, "setaudio mcidrv source to left "); break;
        case 1: SendMCI(hWnd, "setaudio mcidrv source to right "); break;
        default: SendMCI(hWnd, "setaudio mcidrv source to stereo "); break;
    }
    InvalidateRect(hWnd, nullptr, FALSE);
}

void CommandVolumeDown(HWND hWnd) {
    if (!MediaOpen()) return;
    SetVolume(hWnd, Volume - 62);
}

void CommandMute(HWND hWnd) {
    if (!MediaOpen()) return;
    Mute_On = static_cast<int16_t>((Mute_On + 1) % 2);
    SendMCI(hWnd, "setaudio mcidrv %s ", Mute_Text[Mute_On]);
    InvalidateRect(hWnd, nullptr, FALSE);
}

void CommandVolumeUp(HWND hWnd) {
    if (!MediaOpen()) return;
    SetVolume(hWnd, Volume + 62);
}

void CommandStop(HWND hWnd) {
    if (!MediaOpen()) return;
    KillTimer(hWnd, Timer_VCD20);
    SendMCI(hWnd, "stop mcidrv ");
    SendMCI(hWnd, "seek mcidrv to start ");
    Is_Paused = 0;
    Is_Playing = 0;
    KnobToStart(hWnd);
}

void CommandPlay(HWND hWnd) {
    if (!MediaOpen() || Is_Playing == 1) return;
    if (SendMCI(hWnd, Is_Paused == 1 ? "resume mcidrv notify " : "play mcidrv notify") != 0) {
        CloseDriver(hWnd);
        return;
    }
    Is_Paused = 0;
    Is_Playing = 1;
}

void CommandPause(HWND hWnd) {
    if (!MediaOpen()) return;
    if (Is_Paused == 1) {
        if (SendMCI(hWnd, "resume mcidrv notify ") != 0) {
            CloseDriver(hWnd);
            return;
        }
        Is_Paused = 0;
        Is_Playing = 1;
    } else if (Is_Playing != 0) {
        if (SendMCI(hWnd, "pause mcidrv ") != 0) {
            CloseDriver(hWnd);
            return;
        }
        Is_Paused = 1;
        Is_Playing = 0;
    }
}

void CommandFB(HWND hWnd, WPARAM keys) {
    if (!MediaOpen()) return;
    SeekBy(hWnd, keys, false);
}

void CommandFF(HWND hWnd, WPARAM keys) {
    if (!MediaOpen()) return;
    SeekBy(hWnd, keys, true);
}

void CommandPrevious(HWND hWnd) {
    if (!MediaOpen()) return;
    if (Disc_Opened == 1) {
        if (!SeekTrack(hWnd, -1)) return;
    } else {
        if (SendMCI(hWnd, "seek mcidrv to start ") != 0) CloseDriver(hWnd);
    }
    KnobToStart(hWnd);
}

void CommandNext(HWND hWnd) {
    if (!MediaOpen()) return;
    if (Disc_Opened == 1) {
        if (!SeekTrack(hWnd, +1)) return;
    } else {
        if (SendMCI(hWnd, "seek mcidrv to end ") != 0) CloseDriver(hWnd);
    }
    KnobToEnd(hWnd);
}

void CommandCapture(HWND hWnd) {
    if (!MediaOpen()) return;
    SendMCI(hWnd, "save mcidrv ");
}

void CommandFull(HWND hWnd) {
    if (!MediaOpen()) return;
    SetVideoSizeMode(NextVideoSizeMode(GetVideoSizeMode()), TRUE);
    BringWindowToTop(hWnd);
    SetActiveWindow(hWnd);
    Panel_Active = 1;
}

void CommandStopPBC(HWND hWnd) {
    if (!MediaOpen()) return;
    KillTimer(hWnd, Timer_VCD20);
    if (Is_Paused == 1 || Is_Playing == 0) return;
    PauseItem(hWnd);
}

void CommandPausePBC(HWND hWnd) {
    if (!MediaOpen()) return;
    if (Is_Paused == 1) {
        if (CDDA_Opened == 1) {
            // Resume a CD audio item: play on to the start of the next track, or to the end of
            // the disc when the item is its last track.
            SendMCI(hWnd, "status cdda number of tracks ");
            const int32_t tracks = ReplyNumber(MCI_Reply);
            const uint16_t t = PlayItemFile.track;
            if (tracks == t) SendMCITraced(hWnd, "play cdda notify ");
            else SendMCITraced(hWnd, "play cdda to %d notify ", t + 1);
        } else {
            if (SendMCI(hWnd, "resume mcidrv notify ") != 0) {
                CloseDriver(hWnd);
                return;
            }
        }
        Is_Paused = 0;
        Is_Playing = 1;
    } else if (Is_Playing != 0) {
        PauseItem(hWnd);
    }
}

void CommandFBPBC(HWND hWnd, WPARAM keys) {
    if (!MediaOpen()) return;
    SeekByPBC(hWnd, keys, false);
}

void CommandFFPBC(HWND hWnd, WPARAM keys) {
    if (!MediaOpen()) return;
    SeekByPBC(hWnd, keys, true);
}
