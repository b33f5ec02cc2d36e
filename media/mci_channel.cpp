// The one channel through which the player talks to its devices, and the one place where the
// devices are closed and the device flags cleared.
#include <cstdarg>
#include <cstring>

#include "state/state.h"
#include "disc/catalog.h"
#include "media/media.h"

using namespace win;

DWORD SendMCICommand(const char* command, char* reply, UINT reply_length, HWND hWnd) {
    char error_text[256];
    const MCIERROR result = mciSendString(command, reply, reply_length, hWnd);
    OutputDebugString("\nMCI> ");
    OutputDebugString(command);
    OutputDebugString("\n");
    if (result == 0) return 0;
    if (mciGetErrorString(result, error_text, sizeof error_text) != 1) std::strcpy(error_text, "Unknow error!");
    MessageBox(hWnd, error_text, "MCI Error", MB_OK | MB_ICONHAND);
    return 1;
}

DWORD SendMCI(HWND hWnd, const char* format, ...) {
    va_list args;
    va_start(args, format);
    wvsprintf(MCI_Command, sizeof MCI_Command, format, args);
    va_end(args);
    return SendMCICommand(MCI_Command, MCI_Reply, 256, hWnd);
}

DWORD SendMCIQuiet(HWND hWnd, const char* format, ...) {
    va_list args;
    va_start(args, format);
    wvsprintf(MCI_Command, sizeof MCI_Command, format, args);
    va_end(args);
    return mciSendString(MCI_Command, MCI_Reply, 256, hWnd);
}

DWORD SendMCITraced(HWND hWnd, const char* format, ...) {
    va_list args;
    va_start(args, format);
    wvsprintf(MCI_Command, sizeof MCI_Command, format, args);
    va_end(args);
    OutputDebugString(MCI_Command);
    OutputDebugString("\n");
    return SendMCICommand(MCI_Command, MCI_Reply, 256, hWnd);
}

DWORD SendMCIQuietTraced(HWND hWnd, const char* format, ...) {
    va_list args;
    va_start(args, format);
    wvsprintf(MCI_Command, sizeof MCI_Command, format, args);
    va_end(args);
    OutputDebugString(MCI_Command);
    OutputDebugString("\n");
    return mciSendString(MCI_Command, MCI_Reply, 256, hWnd);
}

// A loaded file or disc is stopped first, without a box: the device is going away anyway.
static void StopLoaded(HWND hWnd) {
    if (File_Loaded == 1 || Disc_Opened == 1) {
        SendMCIQuiet(hWnd, "stop mcidrv ");
        Is_Paused = 0;
        Is_Playing = 0;
    }
}

void StopAndClose(HWND hWnd) {
    StopLoaded(hWnd);
    CloseDriver(hWnd);
}

DWORD CloseDriver(HWND hWnd) {
    StopLoaded(hWnd);
    const DWORD result = SendMCIQuiet(hWnd, "close mcidrv ");
    if (CDDA_Opened == 1) {
        SendMCI(hWnd, "stop cdda ");
        SendMCI(hWnd, "close cdda ");
        CDDA_Opened = 0;
    }
    Is_Playing = 0;
    Is_Paused = 0;
    Disc_Opened = 0;
    File_Loaded = 0;
    CDDA_Opened = 0;
    if (PBC_Active == 1) {
        // The walk ends with its disc: no wait or typed number may step into a closed disc.
        KillTimer(hWND_panel, Timer_VCD20);
        KillTimer(hWND_panel, TIMER_NUMBER);
        ResetVCDInfo();
        PBC_Active = 0;
    }
    return result;
}
