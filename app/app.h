// The application shell: entry, command line, the window procedures of the panel and of the
// video window (the command table and the video window itself are included for their callers).
#pragma once

#include <string>
#include <vector>

#include "commands/commands.h"
#include "media/video_window.h"
#include "platform/win.h"

using win::BOOL;
using win::DWORD;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

// Entry point: the result is the wParam of the WM_QUIT that ended the loop.
int WinMain(win::HINSTANCE hInstance, win::HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow);
void InitVideoWindowClass(HWND hWnd);
// The panel's place while it still exists: a close by the window manager destroys it before
// the loop ends, and this is then the position saved.
void KeepPanelPosition(HWND hWnd);

// The command line, once at start-up: makes the program directory current, checks the MPEG
// driver set-up, then plays the Video CD ("VIDEOCD", "VIDEOCD1") or the file the first word names.
//
// How the words arrive: a command line that holds the character 0x1F is a list of words, each
// ended by 0x1F (the launcher passes every argument so, "clip one.mpg\x1f", and a name with a
// blank stays whole); any other command line is cut at single blanks. A file name with a control
// character could never be played anyway, so 0x1F inside an argument loses nothing.
int16_t CheckCommandLine(HWND hWnd, const char* lpCmdLine);
// The same with the words already apart (one per argument).
int16_t CheckCommandLineWords(HWND hWnd, const std::vector<std::string>& words);
// The directory the user started the player from, where a relative file name on the command
// line is looked for first. Call it before anything changes the current directory; null forgets
// it, and then CheckCommandLine takes the current directory it finds.
void SetStartDirectory(const char* directory);

LRESULT WndProcVCD(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WndProcVCD20(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);


// The video window's procedure (the window itself: media/video_window.h).
LRESULT WndProcVideo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
