// The application shell: entry, command line, the two panel window procedures, the keyboard
// map and the video window.
#pragma once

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

int16_t CheckCommandLine(HWND hWnd, const char* lpCmdLine);

LRESULT WndProcVCD(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WndProcVCD20(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Keys, in the panel and in the video window.
LRESULT ProcessKeyboardInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void AddNumberKey(HWND hWnd, char digit);

// The video window.
LRESULT WndProcVideo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void SwitchActiveWindow(char which);
int16_t GetVideoSizeMode();
int16_t NextVideoSizeMode(int16_t mode);
void SetVideoSizeMode(int16_t mode, BOOL centre);
