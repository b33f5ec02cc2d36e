// The command table: every command once, with its button, its keys and its routines. The
// routines are the commands of the folders that own them; the small adapters here only pass on
// what the command needs from the input that started it. The keyboard map is the table read by
// key, in the panel and in the video window alike; the commands always get the control panel,
// which receives the notifications of their plays.
#include <cstring>

#include "media/video_window.h"
#include "state/state.h"
#include "commands/commands.h"
#include "media/media.h"
#include "panel/panel.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

void Nothing(const CommandCall&) {}

void Eject(const CommandCall& c) { CommandEject(c.hWnd); }
void Power(const CommandCall& c) { CommandPower(c.hWnd); }
// Under playback control the button posts the quit once more after Power's own.
void PowerPBC(const CommandCall& c) {
    CommandPower(c.hWnd);
    PostQuitMessage(0);
}
void Minimize(const CommandCall& c) { CommandMinimize(c.hWnd); }
void Config(const CommandCall& c) { CommandConfig(c.hWnd); }
void Repeat(const CommandCall& c) { CommandRepeat(c.hWnd); }
void Restart(const CommandCall& c) { CommandRestart(c.hWnd); }
void Return(const CommandCall& c) { CommandReturn(c.hWnd); }
void About(const CommandCall& c) { CommandAbout(c.hWnd); }
void AudioChannel(const CommandCall& c) { CommandAudioChannel(c.hWnd); }
void VolumeDown(const CommandCall& c) { CommandVolumeDown(c.hWnd); }
void Mute(const CommandCall& c) { CommandMute(c.hWnd); }
void VolumeUp(const CommandCall& c) { CommandVolumeUp(c.hWnd); }
void OpenCDROM(const CommandCall& c) { CommandOpenCDROM(c.hWnd, c.message, c.wParam, c.lParam); }
void OpenCDROM20(const CommandCall& c) { CommandOpenCDROM20(c.hWnd, c.message, c.wParam, c.lParam); }
// Ctrl+O under playback control leaves it first, so the disc is searched afresh.
void OpenCDROM20Key(const CommandCall& c) {
    PBC_Active = 0;
    CommandOpenCDROM20(c.hWnd, c.message, c.wParam, c.lParam);
}
// A disc image chosen in the dialog opens as a disc; Ctrl held at the click or when the dialog
// closes plays it whole, without its menus.
void OpenFile(const CommandCall& c) {
    if (CommandOpenFile(c.hWnd) != OPEN_FILE_DISC_IMAGE) return;
    const bool ctrl = (c.keys & MK_CONTROL) != 0 || GetKeyState(VK_CONTROL) < 0;
    OpenDiscImage(c.hWnd, Chosen_Image, ctrl ? MK_CONTROL : 0);
}
void Stop(const CommandCall& c) { CommandStop(c.hWnd); }
void StopPBC(const CommandCall& c) { CommandStopPBC(c.hWnd); }
void Play(const CommandCall& c) { CommandPlay(c.hWnd); }
// The Play button under playback control resumes a paused item, otherwise takes the default.
void PlayPBC(const CommandCall& c) {
    if (Is_Paused == 1)
        CommandPausePBC(c.hWnd);
    else
        CommandDefault(c.hWnd);
}
void Default(const CommandCall& c) { CommandDefault(c.hWnd); }
void Pause(const CommandCall& c) { CommandPause(c.hWnd); }
void PausePBC(const CommandCall& c) { CommandPausePBC(c.hWnd); }
void FB(const CommandCall& c) { CommandFB(c.hWnd, c.keys); }
void FBPBC(const CommandCall& c) { CommandFBPBC(c.hWnd, c.keys); }
void FF(const CommandCall& c) { CommandFF(c.hWnd, c.keys); }
void FFPBC(const CommandCall& c) { CommandFFPBC(c.hWnd, c.keys); }
// At the end (the start) of a disc of a set, Next (Previous) goes on to the set's next
// (previous) disc; everywhere else they step as on a disc alone.
void Previous(const CommandCall& c) {
    if (AtSetVolumeEnd(c.hWnd, -1) && OpenSetVolume(c.hWnd, -1)) return;
    CommandPrevious(c.hWnd);
}
void PreviousPBC(const CommandCall& c) {
    if (AtSetVolumeEnd(c.hWnd, -1) && OpenSetVolume(c.hWnd, -1)) return;
    CommandPreviousPBC(c.hWnd);
}
void Next(const CommandCall& c) {
    if (AtSetVolumeEnd(c.hWnd, +1) && OpenSetVolume(c.hWnd, +1)) return;
    CommandNext(c.hWnd);
}
void NextPBC(const CommandCall& c) {
    if (AtSetVolumeEnd(c.hWnd, +1) && OpenSetVolume(c.hWnd, +1)) return;
    CommandNextPBC(c.hWnd);
}
template <char D>
void Digit(const CommandCall& c) {
    AddNumberKey(c.hWnd, D);
}
void Capture(const CommandCall& c) { CommandCapture(c.hWnd); }
void Full(const CommandCall& c) { CommandFull(c.hWnd); }
void SwitchWindow(const CommandCall&) { SwitchActiveWindow('K'); }
void NormalSize(const CommandCall&) { LeaveBigVideoSize(); }
void SelectionAreas(const CommandCall& c) { CommandSelectionAreas(c.hWnd); }
void ShowTime(const CommandCall& c) { CommandShowTime(c.hWnd); }

constexpr WPARAM Ctrl(char letter) { return static_cast<WPARAM>(letter - 'A' + 1); }

// Keys are WM_CHAR characters after upper-casing; Ctrl+letter arrives as 1..26 (Ctrl+M is Enter,
// Ctrl+I is Tab).
const CommandRow Command_Table[] = {
    // id                 name             keys    run           under PBC     key run  key under PBC   flags
    {BTN_EJECT,           "Eject",         "E",    Eject,        Eject,        nullptr, nullptr,        0},
    {BTN_POWER,           "Power",         "\x18", Power,        PowerPBC,     nullptr, Power,          0},
    {BTN_MINIMIZE,        "Minimize",      "\x09", Minimize,     Minimize,     nullptr, nullptr,        0},
    {BTN_CONFIG,          "Config",        "\x03", Config,       Config,       nullptr, nullptr,        0},
    {BTN_REPEAT,          "Repeat",        "\x12", Repeat,       Repeat,       nullptr, Nothing,        CMD_FACE_AFTER},
    {BTN_RESTART,         "Restart",       "R",    Restart,      Return,       nullptr, nullptr,        0},
    {BTN_ABOUT,           "About",         "\x01", About,        About,        nullptr, nullptr,        0},
    {BTN_AUDIO_CHANNEL,   "Audio Channel", "H",    AudioChannel, AudioChannel, nullptr, nullptr,        CMD_FACE_AFTER},
    {BTN_VOLUME_DOWN,     "Volume Down",   "-_",   VolumeDown,   VolumeDown,   nullptr, nullptr,        CMD_AT_PRESS},
    {BTN_MUTE,            "Mute",          "M",    Mute,         Mute,         nullptr, nullptr,        CMD_FACE_AFTER},
    {BTN_VOLUME_UP,       "Volume Up",     "+=",   VolumeUp,     VolumeUp,     nullptr, nullptr,        CMD_AT_PRESS},
    {BTN_OPEN_CDROM,      "Open CDROM",    "\x0F", OpenCDROM,    OpenCDROM20,  nullptr, OpenCDROM20Key, 0},
    {BTN_OPEN_FILE,       "Open File",     "\x06", OpenFile,     OpenFile,     nullptr, nullptr,        0},
    {BTN_STOP,            "Stop",          "S",    Stop,         StopPBC,      nullptr, nullptr,        0},
    {BTN_PLAY,            "Play",          "\x0D", Play,         PlayPBC,      nullptr, Default,        0},
    {BTN_PAUSE,           "Pause",         " ",    Pause,        PausePBC,     nullptr, nullptr,        0},
    {BTN_FB,              "FB",            "B",    FB,           FBPBC,        nullptr, nullptr,        0},
    {BTN_FF,              "FF",            "F",    FF,           FFPBC,        nullptr, nullptr,        0},
    {BTN_PREVIOUS,        "Previous",      "P",    Previous,     PreviousPBC,  nullptr, nullptr,        0},
    {BTN_NEXT,            "Next",          "N",    Next,         NextPBC,      nullptr, nullptr,        0},
    {CommandId(21),       "Digit 0",       "0",    Digit<'0'>,   Digit<'0'>,   nullptr, nullptr,        0},
    {CommandId(22),       "Digit 1",       "1",    Digit<'1'>,   Digit<'1'>,   nullptr, nullptr,        0},
    {CommandId(23),       "Digit 2",       "2",    Digit<'2'>,   Digit<'2'>,   nullptr, nullptr,        0},
    {CommandId(24),       "Digit 3",       "3",    Digit<'3'>,   Digit<'3'>,   nullptr, nullptr,        0},
    {CommandId(25),       "Digit 4",       "4",    Digit<'4'>,   Digit<'4'>,   nullptr, nullptr,        0},
    {CommandId(26),       "Digit 5",       "5",    Digit<'5'>,   Digit<'5'>,   nullptr, nullptr,        0},
    {CommandId(27),       "Digit 6",       "6",    Digit<'6'>,   Digit<'6'>,   nullptr, nullptr,        0},
    {CommandId(28),       "Digit 7",       "7",    Digit<'7'>,   Digit<'7'>,   nullptr, nullptr,        0},
    {CommandId(29),       "Digit 8",       "8",    Digit<'8'>,   Digit<'8'>,   nullptr, nullptr,        0},
    {CommandId(30),       "Digit 9",       "9",    Digit<'9'>,   Digit<'9'>,   nullptr, nullptr,        0},
    {BTN_CAPTURE,         "Capture",       "C",    Capture,      Capture,      nullptr, nullptr,        0},
    {BTN_FULL,            "Full",          "L",    Full,         Full,         nullptr, nullptr,        0},
    {BTN_KNOB,            "Position Knob", "",     nullptr,      nullptr,      nullptr, nullptr,        0},
    {CMD_SWITCH_WINDOW,   "Switch Window", "W\x17", SwitchWindow, SwitchWindow, nullptr, nullptr,       0},
    {CMD_NORMAL_SIZE,     "Normal Size",   "\x1B", NormalSize,   NormalSize,   nullptr, nullptr,        0},
    {CMD_SELECTION_AREAS, "Selection Areas", "A", SelectionAreas, SelectionAreas, nullptr, nullptr,   0},
    {CMD_SHOW_TIME,       "Show Time",     "O",    ShowTime,     ShowTime,     nullptr, nullptr,        0},
};

static_assert(Ctrl('X') == 0x18 && Ctrl('I') == 0x09 && Ctrl('C') == 0x03 && Ctrl('R') == 0x12 &&
              Ctrl('A') == 0x01 && Ctrl('O') == 0x0F && Ctrl('F') == 0x06 && Ctrl('M') == 0x0D && Ctrl('W') == 0x17);

bool PlaybackControl() { return PBC_Active == 1; }

// The seeks and jumps after which the time shows for a moment.
bool MovesPosition(CommandId id) {
    return id == BTN_FB || id == BTN_FF || id == BTN_PREVIOUS || id == BTN_NEXT || id == BTN_RESTART;
}

}  // namespace

const CommandRow* FindCommand(CommandId id) {
    for (const CommandRow& row : Command_Table)
        if (row.id == id) return &row;
    return nullptr;
}

const CommandRow* FindKeyCommand(WPARAM key) {
    if (key == 0 || key > 0xFF) return nullptr;
    for (const CommandRow& row : Command_Table)
        if (std::strchr(row.keys, static_cast<int>(key))) return &row;
    return nullptr;
}

void RunButtonCommand(CommandId id, const CommandCall& call) {
    const CommandRow* row = FindCommand(id);
    if (!row) return;
    const CommandRoutine routine = PlaybackControl() ? row->run_pbc : row->run;
    if (routine) routine(call);
    if (routine && MovesPosition(id)) ShowTimeAfterSeek(call.hWnd);
}

void RunKeyCommand(const CommandRow& row, const CommandCall& call) {
    const bool pbc = PlaybackControl();
    CommandRoutine routine = pbc ? row.key_run_pbc : row.key_run;
    if (!routine) routine = pbc ? row.run_pbc : row.run;
    if (routine) routine(call);
    if (routine && MovesPosition(row.id)) ShowTimeAfterSeek(call.hWnd);
}

void RunCommand(CommandId id, HWND hWnd, WPARAM keys) {
    CommandCall call;
    call.hWnd = hWnd ? hWnd : hWND_panel;
    call.wParam = keys;
    call.keys = keys;
    RunButtonCommand(id, call);
}

LRESULT ProcessKeyboardInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)hWnd;
    if (GetActiveWindow() == hWND_panel) Panel_Active = 1;
    // Digits are taken before the upper-casing; the table holds them as they are.
    WPARAM key = wParam;
    if (key >= 'a' && key <= 'z') key = static_cast<WPARAM>(key - 'a' + 'A');
    if (const CommandRow* row = FindKeyCommand(key)) {
        CommandCall call;
        call.hWnd = hWND_panel;
        call.message = message;
        call.wParam = wParam;
        call.lParam = lParam;
        call.keys = 0;  // FB and FF from the keyboard take the smallest step
        RunKeyCommand(*row, call);
    }
    return 0;
}
