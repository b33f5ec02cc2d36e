// The video window: class "Video CD Vornet", made when the first picture is to be shown, in one
// of three sizes. hWND_video is 0 while there is none; every routine here then changes nothing.
#pragma once

#include <cstdint>

#include "platform/win.h"

// The styles of the normal and the full-screen window.
constexpr win::LONG Video_Normal_Style =
    static_cast<win::LONG>(win::WS_CAPTION | win::WS_THICKFRAME | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX);  // 0x00C70000
constexpr win::LONG Video_Full_Screen_Style = static_cast<win::LONG>(win::WS_POPUP);

// Registers the class with the window procedure that handles the window's input.
void RegisterVideoWindowClass(win::WNDPROC procedure);
// Makes hWND_video, centred on the screen, its client area the source size.
void CreateVideoWindow();
// 'K' (a key): the video window when the panel is active, else the panel; otherwise by
// Panel_Active.
void SwitchActiveWindow(char which);
int16_t GetVideoSizeMode();
int16_t NextVideoSizeMode(int16_t mode);
void SetVideoSizeMode(int16_t mode, win::BOOL centre);
// Esc: a maximised or full-screen video window back to its normal size, centred.
void LeaveBigVideoSize();
// The device's own window that shows a whole disc named on the command line: the size routines
// and the switch act on it while there is no video window of ours.
void SetDiscPictureWindow(win::HWND hWnd);
