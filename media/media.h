// The media device layer: the MCI command channel, driver discovery, opening files and discs.
#pragma once

#include <cstdint>

#include "platform/win.h"

// Sends a command; traces it; shows the "MCI Error" box when the device refuses it. Returns 0
// when the command succeeded, 1 when it failed.
win::DWORD SendMCICommand(const char* command, char* reply, win::UINT reply_length, win::HWND hWnd);
// Stops and closes both devices and clears the device flags. Returns the result of "close mcidrv ".
win::DWORD CloseDriver(win::HWND hWnd);

int16_t VirtualInstallMCIDriver(win::HWND hWnd);
// kind 13: MPEG files and discs under playback control; 12: a whole Video CD.
int16_t OpenMCIDriver(win::HWND hWnd, int16_t kind);

// The Open File command (button 13). 0 done or cancelled; 1 no driver or the file was refused.
int16_t CommandOpenFile(win::HWND hWnd);
void PlayCommandLineFile(win::HWND hWnd, const char* file);
void PlayCommandLineVCD(win::HWND hWnd);
// The Open CDROM command (button 12) of each panel procedure, given the message that invoked it.
win::LRESULT CommandOpenCDROM(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT CommandOpenCDROM20(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Writes a path into a command for the driver: in double quotes when it holds a blank. A path with
// a double quote or a control character, or one that does not fit `capacity`, is refused (false)
// with a message box, before anything is sent.
bool QuotePathForMCI(win::HWND hWnd, const char* path, char* out, std::size_t capacity);
