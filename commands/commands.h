// The commands of the player: one table that says, for every command, its button on the panel,
// its keys and its routine without and with playback control. The panel's buttons, the keyboard
// (in the panel and in the video window) and every other input (desktop media keys, dropped
// files, the mouse wheel) go through it, so a command means the same wherever it comes from.
//
// How to add a command:
//   1. Give it an id in CommandId below: a button keeps its panel number (1..33); a command
//      without a button takes the next free number above CMD_FIRST_WITHOUT_BUTTON.
//   2. Write its routine in the folder that owns what it does (a transport command in panel/,
//      navigation in pbc/, opening in media/ or here), as `void CommandName(win::HWND hWnd)`.
//   3. Add one row to Command_Table in commands/command_table.cpp: the id, a name, the keys (the
//      characters of WM_CHAR after upper-casing; Ctrl+letter is 1..26), the routine without
//      playback control and the one with it (the same routine when it does not differ), each
//      through a one-line adapter beside the table that hands it the window (or the key state).
// Nothing else changes: the window procedures, the keyboard map (ProcessKeyboardInput, at the end
// of command_table.cpp) and RunCommand read the table. A new key for an existing command is one
// more character in its row's keys.
#pragma once

#include <cstdint>

#include "pbc/pbc.h"
#include "platform/win.h"

// Command ids. The buttons carry the ids of the panel's hit test (0 = no button).
enum CommandId : int16_t {
    CMD_NONE = 0,
    BTN_EJECT = 1,
    BTN_POWER = 2,
    BTN_MINIMIZE = 3,
    BTN_CONFIG = 4,
    BTN_REPEAT = 5,
    BTN_RESTART = 6,
    BTN_ABOUT = 7,
    BTN_AUDIO_CHANNEL = 8,
    BTN_VOLUME_DOWN = 9,
    BTN_MUTE = 10,
    BTN_VOLUME_UP = 11,
    BTN_OPEN_CDROM = 12,
    BTN_OPEN_FILE = 13,
    BTN_STOP = 14,
    BTN_PLAY = 15,
    BTN_PAUSE = 16,
    BTN_FB = 17,
    BTN_FF = 18,
    BTN_PREVIOUS = 19,
    BTN_NEXT = 20,
    BTN_DIGIT_0 = 21,  // the digit buttons 0..9 are 21..30
    BTN_DIGIT_9 = 30,
    BTN_CAPTURE = 31,
    BTN_FULL = 32,
    BTN_KNOB = 33,     // the position knob: dragged, never run
    CMD_FIRST_WITHOUT_BUTTON = 40,
    CMD_SWITCH_WINDOW = 40,  // W, Ctrl+W: the video window or the panel to the top
    CMD_NORMAL_SIZE = 41,    // Esc: the video window back from maximised or full screen
    CMD_SELECTION_AREAS = 42,  // A: the menu's selection areas outlined over the picture, or not
    CMD_SHOW_TIME = 43,        // O: the time line over the picture for two seconds
};

// What started a command: the window that got the input and the input's message. Commands that
// hand their input on to the other panel procedure (Open CDROM) need all of it; FB and FF read
// the key state (`keys`: MK_SHIFT, MK_CONTROL of a button release; 0 from the keyboard).
struct CommandCall {
    win::HWND hWnd = 0;
    win::UINT message = 0;
    win::WPARAM wParam = 0;
    win::LPARAM lParam = 0;
    win::WPARAM keys = 0;
};

using CommandRoutine = void (*)(const CommandCall& call);

enum CommandFlags : std::uint8_t {
    CMD_AT_PRESS = 1,   // a button that acts at the press (and repeats while held), not at the release
    CMD_FACE_AFTER = 2, // a button whose up face shows the state the command leaves (drawn after it)
};

struct CommandRow {
    CommandId id;
    const char* name;
    const char* keys;            // the characters that run it; "" for none
    CommandRoutine run;          // from the button and RunCommand, without playback control
    CommandRoutine run_pbc;      // the same under playback control
    CommandRoutine key_run;      // from a key, when that differs from `run` (else null)
    CommandRoutine key_run_pbc;  // from a key under playback control, when that differs (else null)
    std::uint8_t flags;
};

// The row of a command id, or null.
const CommandRow* FindCommand(CommandId id);
// The row whose keys hold the character (already upper-cased), or null.
const CommandRow* FindKeyCommand(win::WPARAM key);

// The one entry point for inputs: runs command `id` in the current mode (playback control or
// not), as its button would. `hWnd` is the control panel (0: hWND_panel); `keys` the key state
// for FB and FF.
void RunCommand(CommandId id, win::HWND hWnd = 0, win::WPARAM keys = 0);
// The same for a button released over itself or a key, with the input that started it.
void RunButtonCommand(CommandId id, const CommandCall& call);
void RunKeyCommand(const CommandRow& row, const CommandCall& call);

// The panel's buttons: the press-and-release protocol and the drags of the panel and the knob,
// for both panel procedures (under playback control the panel drag does not keep
// Panel_Dragging).
void PanelMouseMove(win::HWND hWnd, win::WPARAM wParam, win::LPARAM lParam);
void PanelButtonDown(win::HWND hWnd, win::LPARAM lParam);
void PanelButtonUp(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The wheel over the panel or the picture: each notch is a volume step, as + and - are.
void MouseWheelInput(win::WPARAM wParam);

// Keys, in the panel and in the video window (the digits go on to AddNumberKey, pbc/pbc.h).
win::LRESULT ProcessKeyboardInput(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Opening a disc: the Open CDROM command (button 12, Ctrl+O) of each panel procedure, given the
// input that invoked it, and the disc named on the command line.
win::LRESULT CommandOpenCDROM(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT CommandOpenCDROM20(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
void PlayCommandLineVCD(win::HWND hWnd);
// A disc image opened from the file dialog or dropped on a window: mounted at the next drive
// letter and opened as the Open CDROM command opens a disc (`keys` MK_CONTROL: without its
// menus). An image that cannot be mounted or is not a Video CD gets one box naming it.
void OpenDiscImage(win::HWND hWnd, const char* path, win::WPARAM keys);
// A file or an image dropped on the panel or the video window: what choosing it in the Open File
// dialog does.
void OpenDroppedFile(win::HWND hWnd, const char* path, win::WPARAM keys);
// WM_DROPFILES of the panel or the video window: the first file dropped, opened for the panel.
win::LRESULT ProcessDroppedFiles(win::HDROP hDrop);
// A disc of a set of several discs: opens disc Volume_Number + `step` of the set, found beside
// the current image, in the mode the current disc plays in, and starts it. 1 when it opened.
int16_t OpenSetVolume(win::HWND hWnd, int16_t step);
// Whether Next / Previous stand at the end (the start) of this disc of a set, where they go on
// to the next (the previous) disc.
bool AtSetVolumeEnd(win::HWND hWnd, int16_t step);
// Hands an input to the procedure of the mode just switched to: a button release goes through
// the press-and-release protocol again, a key through the keyboard map, anything else runs the
// Open CDROM command of the new mode. Returns what the procedure would return (0).
win::LRESULT HandOverToMode(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
