// The media device layer: the MCI command channel, driver discovery, opening files and discs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"

// Sends a command; traces it; shows the "MCI Error" box when the device refuses it. Returns 0
// when the command succeeded, 1 when it failed.
win::DWORD SendMCICommand(const char* command, char* reply, win::UINT reply_length, win::HWND hWnd);
// Formats a command into MCI_Command (the shared buffer, so the trace and the box show it) and
// sends it through SendMCICommand with MCI_Reply and 256: 0 when it succeeded, 1 when refused.
win::DWORD SendMCI(win::HWND hWnd, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// The same sent straight with mciSendString: no trace, no box. Returns mciSendString's result.
win::DWORD SendMCIQuiet(win::HWND hWnd, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// The same two with the command written to the trace first, then a line end, as the CD audio
// commands are (the channel's own trace follows for SendMCITraced).
win::DWORD SendMCITraced(win::HWND hWnd, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
win::DWORD SendMCIQuietTraced(win::HWND hWnd, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Stops and closes both devices and clears the device flags. Returns the result of "close mcidrv ".
win::DWORD CloseDriver(win::HWND hWnd);
// Stops a loaded file or disc quietly, then CloseDriver: the end of the panel, of the session, Power.
void StopAndClose(win::HWND hWnd);

int16_t VirtualInstallMCIDriver(win::HWND hWnd);
// kind 13: MPEG files and discs under playback control; 12: a whole Video CD.
int16_t OpenMCIDriver(win::HWND hWnd, int16_t kind);

// The Open File command (button 13). 0 done or cancelled; 1 no driver or the file was refused;
// OPEN_FILE_DISC_IMAGE when the file chosen is a disc image, whose path is then in Chosen_Image
// for the caller to open as a disc.
constexpr int16_t OPEN_FILE_DISC_IMAGE = 2;
extern char Chosen_Image[256];
int16_t CommandOpenFile(win::HWND hWnd);
// What the command does with the chosen path (also for a file dropped on a window).
int16_t OpenChosenFile(win::HWND hWnd, const char* path);
void PlayCommandLineFile(win::HWND hWnd, const char* file);
// Sends "setaudio mcidrv left|right volume to %d " with Volume; `result` receives the result.
void SendVolume(win::HWND hWnd, const char* side, win::DWORD* result);

// The program's own drive and directory made current again (before a driver is opened).
void ReturnToProgramDirectory();
// The drive number (1 = A) of a path that begins with a drive letter and a colon; 0 for a native
// path, which lives on the one file system there is.
int16_t DriveOfPath(const char* path);
// Sends "where mcidrv source " and keeps the size in Source_Width / Source_Height (0 by 0 when
// the reply holds no size); `source` (may be null) receives the rectangle. Returns the result.
win::DWORD ReadVideoSource(win::HWND hWnd, win::RECT* source);

// Writes a path into a command for the driver: in double quotes when it holds a blank. A path with
// a double quote or a control character, or one that does not fit `capacity`, is refused (false)
// with a message box, before anything is sent.
bool QuotePathForMCI(win::HWND hWnd, const char* path, char* out, std::size_t capacity);
