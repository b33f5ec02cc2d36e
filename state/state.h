// The player state: the variables every folder of the player shares, under the names all of them
// use, kept at the bottom of the player so that every folder may read them and none has to call
// upward for them. Widths follow the original: 16-bit signed unless noted.
//
// The variables are grouped by the folder that owns them (sets them and keeps their rules), one
// struct each; a member's initialiser is its value in a program just loaded, so a reset is one
// assignment per struct (ResetSharedState) and a new variable cannot be forgotten. The panel's
// creation gives the start values (InitVideoWindowClass). Each name below is the member itself.
#pragma once

#include <cstdint>

#include "platform/win.h"

// The application shell: windows, the environment, the panel's mouse, the video window's size.
struct ShellState {
    win::HINSTANCE hInst = 0;         // the program's instance
    win::HWND hWND_panel = 0;         // the control panel, class "VCD Vornet"
    win::HWND hWND_video = 0;         // the video window, class "Video CD Vornet"; 0 = none
    win::HPALETTE Panel_Palette = 0;  // the skin's palette
    int16_t Screen_Width = 0, Screen_Height = 0;
    int16_t Metric_CXFrame = 0, Metric_CYFrame = 0, Metric_CYCaption = 0, Metric_CYMenu = 0;
    // As long as a Linux path may be: the player's driver files are found wherever it was installed.
    char Program_Directory[4096] = {};
    int16_t Program_Drive = 0;        // 1 = A
    char Debug_Text[256] = {};        // every trace text is formatted here
    // The nine procedure instances made at the panel's creation, freed at exit.
    win::FARPROC lpfnTimerProcVolume = nullptr, lpfnTimerProcNumber = nullptr, lpfnTimerProcHint = nullptr,
                 lpfnAboutDialogProc = nullptr, lpfnSplashDialogProc = nullptr, lpfnTimerProcAccessPSD = nullptr,
                 lpfnTimerProcAccessItem = nullptr, lpfnTimerProcSelectionTimeOut = nullptr,
                 lpfnTimerProcAutoPause = nullptr;
    int16_t Panel_X = 0, Panel_Y = 0;
    win::RECT Panel_Rect = {};
    int16_t Pressed_Button = 0;
    int16_t Panel_Dragging = 0;
    int16_t Press_X = 0, Press_Y = 0, Release_X = 0, Release_Y = 0, Mouse_X = 0, Mouse_Y = 0;
    int16_t Button_Bitmap = 0;
    int16_t Panel_Active = 0;
    int16_t Video_Size_Mode = 0;      // 1 normal, 0 maximised, -1 full screen
    int16_t Force_VCD1 = 0;           // the command line asked for a disc without playback control
};

// The media device layer: the MCI buffers, the device flags, the medium.
struct MediaState {
    char MCI_Command[256] = {};       // every MCI command is formatted here just before it is sent
    char MCI_Reply[256] = {};         // the reply of the last MCI command that returns text
    int16_t File_Loaded = 0, Disc_Opened = 0, Is_Playing = 0, Is_Paused = 0, CDDA_Opened = 0;
    int16_t PBC_Active = 0;           // 1 playback control, 0 not, -1 nothing opened yet
    int16_t Direct_Driver = 0;
    char Current_File[256] = {};
    char Last_Directory[256] = {};
    int16_t Source_Width = 0, Source_Height = 0;
};

// The control panel: audio and play settings, the position bar, the tracks, the hints.
struct PanelState {
    int32_t Volume = 0;               // 0..999
    int16_t Audio_Channel = 0;        // 0 left, 1 right, 2 stereo
    int16_t Mute_On = 0, Repeat_On = 0;
    int16_t Volume_Ticks = 0;
    int16_t Door_Open = 0;
    int16_t Hint_Shown = 0;
    int32_t Video_Length_ms = 0, Video_Position_ms = 0;
    int16_t Knob_Offset = 0;          // 0..152
    int16_t Current_Track = 0, Last_Track = 0;
    int32_t Seek_Step = 0;            // the step of the last FB or FF command, in milliseconds
    int16_t Volume_Bar_Length = 0;    // the green part of the volume line last drawn, in pixels
};

// Playback control (the lists themselves are disc/'s, the interpreter's own memory pbc/'s).
struct PbcState {
    // The offset of the list in PSD (0 for the first list): a chain of skipped items ends when
    // it comes back to a list it has already left; the time on screen names the list by it.
    uint16_t PSD_Offset = 0;
    uint16_t PL_item_count = 0, PL_item_index = 0;
    int16_t Timer_VCD20_Counter = 0;
    int16_t SL_loop_count = 0;
    char Number_Keys[256] = {};
    int16_t Number_Key_Count = 0;
    int32_t Typed_Number = 0;         // Number_Keys read as a number
};

extern ShellState Shell_State;
extern MediaState Media_State;
extern PanelState Panel_State;
extern PbcState Pbc_State;

// The shared variables back to their load values (all zero or empty).
void ResetSharedState();

// The names every routine uses: each is the member of its folder's struct.
#define VORNET_STATE_NAME(type, name, group) inline type& name = group.name;
#define VORNET_STATE_ARRAY(type, n, name, group) inline type (&name)[n] = group.name;
VORNET_STATE_NAME(win::HINSTANCE, hInst, Shell_State)
VORNET_STATE_NAME(win::HWND, hWND_panel, Shell_State)
VORNET_STATE_NAME(win::HWND, hWND_video, Shell_State)
VORNET_STATE_NAME(win::HPALETTE, Panel_Palette, Shell_State)
VORNET_STATE_NAME(int16_t, Screen_Width, Shell_State)
VORNET_STATE_NAME(int16_t, Screen_Height, Shell_State)
VORNET_STATE_NAME(int16_t, Metric_CXFrame, Shell_State)
VORNET_STATE_NAME(int16_t, Metric_CYFrame, Shell_State)
VORNET_STATE_NAME(int16_t, Metric_CYCaption, Shell_State)
VORNET_STATE_NAME(int16_t, Metric_CYMenu, Shell_State)
VORNET_STATE_ARRAY(char, 4096, Program_Directory, Shell_State)
VORNET_STATE_NAME(int16_t, Program_Drive, Shell_State)
VORNET_STATE_ARRAY(char, 256, Debug_Text, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnTimerProcVolume, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnTimerProcNumber, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnTimerProcHint, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnAboutDialogProc, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnSplashDialogProc, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnTimerProcAccessPSD, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnTimerProcAccessItem, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnTimerProcSelectionTimeOut, Shell_State)
VORNET_STATE_NAME(win::FARPROC, lpfnTimerProcAutoPause, Shell_State)
VORNET_STATE_NAME(int16_t, Panel_X, Shell_State)
VORNET_STATE_NAME(int16_t, Panel_Y, Shell_State)
VORNET_STATE_NAME(win::RECT, Panel_Rect, Shell_State)
VORNET_STATE_NAME(int16_t, Pressed_Button, Shell_State)
VORNET_STATE_NAME(int16_t, Panel_Dragging, Shell_State)
VORNET_STATE_NAME(int16_t, Press_X, Shell_State)
VORNET_STATE_NAME(int16_t, Press_Y, Shell_State)
VORNET_STATE_NAME(int16_t, Release_X, Shell_State)
VORNET_STATE_NAME(int16_t, Release_Y, Shell_State)
VORNET_STATE_NAME(int16_t, Mouse_X, Shell_State)
VORNET_STATE_NAME(int16_t, Mouse_Y, Shell_State)
VORNET_STATE_NAME(int16_t, Button_Bitmap, Shell_State)
VORNET_STATE_NAME(int16_t, Panel_Active, Shell_State)
VORNET_STATE_NAME(int16_t, Video_Size_Mode, Shell_State)
VORNET_STATE_NAME(int16_t, Force_VCD1, Shell_State)
VORNET_STATE_ARRAY(char, 256, MCI_Command, Media_State)
VORNET_STATE_ARRAY(char, 256, MCI_Reply, Media_State)
VORNET_STATE_NAME(int16_t, File_Loaded, Media_State)
VORNET_STATE_NAME(int16_t, Disc_Opened, Media_State)
VORNET_STATE_NAME(int16_t, Is_Playing, Media_State)
VORNET_STATE_NAME(int16_t, Is_Paused, Media_State)
VORNET_STATE_NAME(int16_t, CDDA_Opened, Media_State)
VORNET_STATE_NAME(int16_t, PBC_Active, Media_State)
VORNET_STATE_NAME(int16_t, Direct_Driver, Media_State)
VORNET_STATE_ARRAY(char, 256, Current_File, Media_State)
VORNET_STATE_ARRAY(char, 256, Last_Directory, Media_State)
VORNET_STATE_NAME(int16_t, Source_Width, Media_State)
VORNET_STATE_NAME(int16_t, Source_Height, Media_State)
VORNET_STATE_NAME(int32_t, Volume, Panel_State)
VORNET_STATE_NAME(int16_t, Audio_Channel, Panel_State)
VORNET_STATE_NAME(int16_t, Mute_On, Panel_State)
VORNET_STATE_NAME(int16_t, Repeat_On, Panel_State)
VORNET_STATE_NAME(int16_t, Volume_Ticks, Panel_State)
VORNET_STATE_NAME(int16_t, Door_Open, Panel_State)
VORNET_STATE_NAME(int16_t, Hint_Shown, Panel_State)
VORNET_STATE_NAME(int32_t, Video_Length_ms, Panel_State)
VORNET_STATE_NAME(int32_t, Video_Position_ms, Panel_State)
VORNET_STATE_NAME(int16_t, Knob_Offset, Panel_State)
VORNET_STATE_NAME(int16_t, Current_Track, Panel_State)
VORNET_STATE_NAME(int16_t, Last_Track, Panel_State)
VORNET_STATE_NAME(int32_t, Seek_Step, Panel_State)
VORNET_STATE_NAME(int16_t, Volume_Bar_Length, Panel_State)
VORNET_STATE_NAME(uint16_t, PSD_Offset, Pbc_State)
VORNET_STATE_NAME(uint16_t, PL_item_count, Pbc_State)
VORNET_STATE_NAME(uint16_t, PL_item_index, Pbc_State)
VORNET_STATE_NAME(int16_t, Timer_VCD20_Counter, Pbc_State)
VORNET_STATE_NAME(int16_t, SL_loop_count, Pbc_State)
VORNET_STATE_ARRAY(char, 256, Number_Keys, Pbc_State)
VORNET_STATE_NAME(int16_t, Number_Key_Count, Pbc_State)
VORNET_STATE_NAME(int32_t, Typed_Number, Pbc_State)
#undef VORNET_STATE_NAME
#undef VORNET_STATE_ARRAY

// Timer ids.
constexpr win::UINT TIMER_VOLUME = 10;
constexpr win::UINT TIMER_NUMBER = 11;
constexpr win::UINT TIMER_SPLASH = 12;
constexpr win::UINT TIMER_HINT = 13;
constexpr win::UINT Timer_VCD20 = 14;

// Traces Debug_Text after formatting it: the trace text of nearly every step goes this way.
#define TRACE(...)                                          \
    do {                                                    \
        win::wsprintf(Debug_Text, __VA_ARGS__);             \
        win::OutputDebugString(Debug_Text);                 \
    } while (0)
