// The player state: one set of globals shared by every routine of the player, under the names
// all of them use. Widths follow the original: 16-bit signed unless noted. Each folder that owns
// further state (disc/, pbc/, panel/) declares it in its own header with a reset routine;
// ResetPlayerState() brings everything back to the values of a program just loaded.
#pragma once

#include <cstdint>

#include "platform/win.h"

// Windows, handles and environment.
extern win::HINSTANCE hInst;        // the program's instance
extern win::HWND hWND_panel;        // the control panel, class "VCD Vornet"
extern win::HWND hWND_video;        // the video window, class "Video CD Vornet"; 0 = none
extern win::HPALETTE Panel_Palette; // the skin's palette
extern int16_t Screen_Width, Screen_Height;
extern int16_t Metric_CXFrame, Metric_CYFrame, Metric_CYCaption, Metric_CYMenu;
// As long as a Linux path may be: the player's driver files are found wherever it was installed.
extern char Program_Directory[4096];
extern int16_t Program_Drive;       // 1 = A
extern char MCI_Command[256];       // every MCI command is formatted here just before it is sent
extern char MCI_Reply[256];         // the reply of the last MCI command that returns text
extern char Debug_Text[256];        // every trace text is formatted here

// The nine procedure instances made at the panel's creation, freed at exit.
extern win::FARPROC lpfnTimerProcVolume, lpfnTimerProcNumber, lpfnTimerProcHint, lpfnAboutDialogProc,
    lpfnSplashDialogProc, lpfnTimerProcAccessPSD, lpfnTimerProcAccessItem, lpfnTimerProcSelectionTimeOut,
    lpfnTimerProcAutoPause;

// Control panel interaction.
extern int16_t Panel_X, Panel_Y;
extern win::RECT Panel_Rect;
extern int16_t Pressed_Button;
extern int16_t Panel_Dragging;
extern int16_t Press_X, Press_Y, Release_X, Release_Y, Mouse_X, Mouse_Y;
extern int16_t Button_Bitmap;
extern int16_t Panel_Active;
extern int16_t Video_Size_Mode;     // 1 normal, 0 maximised, -1 full screen
extern int16_t Hint_Shown;

// Devices and media.
extern int16_t File_Loaded, Disc_Opened, Is_Playing, Is_Paused, CDDA_Opened;
extern int16_t PBC_Active;          // 1 playback control, 0 not, -1 nothing opened yet
extern int16_t Direct_Driver;
extern char Current_File[256];
extern char Last_Directory[256];
extern int16_t Source_Width, Source_Height;
extern int16_t Force_VCD1;

// Audio and play settings.
extern int32_t Volume;              // 0..999
extern int16_t Audio_Channel;       // 0 left, 1 right, 2 stereo
extern int16_t Mute_On, Repeat_On;
extern int16_t Volume_Ticks;
extern int16_t Door_Open;

// Position and tracks.
extern int32_t Video_Length_ms, Video_Position_ms;
extern int16_t Knob_Offset;         // 0..152
extern int16_t Current_Track, Last_Track;

// Playback control (the lists themselves are disc/'s).
extern uint16_t PL_item_count, PL_item_index;
extern int16_t Timer_VCD20_Counter;
extern int16_t SL_loop_count;
extern char Number_Keys[256];
extern int16_t Number_Key_Count;
extern int32_t Typed_Number;        // Number_Keys read as a number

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

// Every variable back to its load value (all zero or empty), the other folders' state too.
void ResetPlayerState();
