// Opening a Video CD: the Open CDROM command of each panel procedure and the disc named on the
// command line. A disc with playback control goes to the playback-control procedure (the input
// that invoked the command is handed over to it), Ctrl or a disc without playback control to the
// plain one, where the driver plays the whole disc.
#include "app/app.h"
#include "app/state.h"
#include "commands/commands.h"
#include "disc/catalog.h"
#include "media/media.h"
#include "media/reply_number.h"
#include "pbc/pbc.h"

using namespace win;

void PlayCommandLineVCD(HWND hWnd) {
    char album[17];
    OutputDebugString("PlayCommandLineVCD\n");
    const HCURSOR old_cursor = SetCursor(LoadCursor(0, IDC_WAIT));

    if (Force_VCD1 == 0 && FindVCDDrive(0xFF, album) == 1) {
        ReturnToProgramDirectory();
        // Playback control starts only once a driver is open: a failed open leaves the panel with
        // the plain procedure instead of playback control without a device.
        PBC_Active = 0;
        if (OpenMCIDriver(hWnd, 13)) {
            PBC_Active = 1;
            SendMCI(hWnd, "set mcidrv time format sectors ");
            AccessPSD(hWnd, PSD_FIRST, 0);
        }
        SetCursor(old_cursor);
        return;
    }

    PBC_Active = 0;
    ReturnToProgramDirectory();
    if (!OpenMCIDriver(hWnd, 12)) {
        SetCursor(old_cursor);
        return;
    }
    if (LOWORD(SendMCIQuiet(hWnd, "status mcidrv window handle ")) != 0) {
        MessageBox(hWnd, "Get Video Window Handle Error.", "ERROR", MB_ICONHAND);
        CloseDriver(hWnd);
        SetCursor(old_cursor);
        return;
    }
    // The driver shows a whole disc in a window of its own, placed below and right of the panel.
    const HWND driver_window = static_cast<HWND>(ReplyNumber(MCI_Reply));
    GetWindowRect(hWnd, &Panel_Rect);
    SetWindowPos(driver_window, 0, Panel_Rect.left + 50, Panel_Rect.top + 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // Its picture area is the picture's size: the normal size of L and Esc.
    RECT picture;
    GetClientRect(driver_window, &picture);
    if (picture.right > 0 && picture.bottom > 0) {
        Source_Width = picture.right;
        Source_Height = picture.bottom;
    }
    SetDiscPictureWindow(driver_window);

    DWORD result;
    SendVolume(hWnd, "left", &result);
    SendVolume(hWnd, "right", &result);
    if (result == 0) {
        result = SendMCI(hWnd, "set mcidrv time format ms");
    }
    if (result == 0) {
        result = SendMCI(hWnd, "status mcidrv length ");
        if (result == 0) Video_Length_ms = ReplyNumber(MCI_Reply);
    }
    if (result == 0) {
        result = SendMCI(hWnd, "status mcidrv number of tracks");
        if (result == 0) Last_Track = static_cast<int16_t>(ReplyNumber(MCI_Reply) - 1);
    }
    if (result == 0) {
        result = SendMCI(hWnd, "play mcidrv notify");
    }
    if (result != 0) {
        CloseDriver(hWnd);
        SetCursor(old_cursor);
        return;
    }
    Disc_Opened = 1;
    File_Loaded = 0;
    Is_Playing = 1;
    SetCursor(old_cursor);
}

LRESULT CommandOpenCDROM(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    char album[17];
    KillTimer(hWnd, Timer_VCD20);
    if (wParam != MK_CONTROL) {
        OutputDebugString("BN_CDROM (WndProcVCD)\n");
        const HCURSOR old_cursor = SetCursor(LoadCursor(0, IDC_WAIT));
        if (FindVCDDrive(0xFF, album) == 1) {
            OutputDebugString("  BN_CDROM (WndProcVCD) check is VCD20 call WndProcVCD20\n");
            PBC_Active = 1;
            SetCursor(old_cursor);
            return HandOverToMode(hWnd, message, wParam, lParam);
        }
        SetCursor(old_cursor);
    }
    OutputDebugString("BN_CDROM1.0+Ctrl (WndProcVCD)\n");

    ReturnToProgramDirectory();
    if (!OpenMCIDriver(hWnd, 12)) return 1;
    if (hWND_video == 0) {
        if (ReadVideoSource(hWnd, nullptr) != 0) {
            OutputDebugString("MCI command error CloseDriver() then return\n");
            CloseDriver(hWnd);
            return 1;
        }
        CreateVideoWindow();
    }
    SendMCI(hWnd, "window mcidrv handle %d ", hWND_video);

    DWORD result;
    SendVolume(hWnd, "left", &result);
    if (result != 0) {
        CloseDriver(hWnd);
        return 3;
    }
    SendVolume(hWnd, "right", &result);
    if (result != 0) {
        CloseDriver(hWnd);
        return 4;
    }
    if (SendMCI(hWnd, "set mcidrv time format ms") != 0) {
        CloseDriver(hWnd);
        return 5;
    }
    if (SendMCI(hWnd, "status mcidrv length ") != 0) {
        CloseDriver(hWnd);
        return 6;
    }
    Video_Length_ms = ReplyNumber(MCI_Reply);
    if (SendMCI(hWnd, "status mcidrv number of tracks") != 0) {
        CloseDriver(hWnd);
        return 7;
    }
    Last_Track = static_cast<int16_t>(ReplyNumber(MCI_Reply) - 1);

    Disc_Opened = 1;
    File_Loaded = 0;
    Is_Playing = 0;
    SetActiveWindow(hWnd);
    return 8;
}

LRESULT CommandOpenCDROM20(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    char album[17];
    KillTimer(hWnd, Timer_VCD20);
    if (wParam == MK_CONTROL) {
        OutputDebugString("BN_CDROM+Ctrl (WndProcVCD20)\n");
        PBC_Active = 0;
        HandOverToMode(hWnd, message, wParam, lParam);
        return 0;
    }
    const HCURSOR old_cursor = SetCursor(LoadCursor(0, IDC_WAIT));
    if (FindVCDDrive(0xFF, album) == 1) {
        OutputDebugString("BN_CDROM2.0 (WndProcVCD20)\n");
        ReturnToProgramDirectory();
        // While the driver is opened the catalogue that the search has just read must survive:
        // with playback control on, the CloseDriver inside would clear it.
        PBC_Active = 0;
        if (!OpenMCIDriver(hWnd, 13)) {
            SetCursor(old_cursor);
            return 0;
        }
        PBC_Active = 1;
        SendMCIQuiet(hWnd, "set mcidrv time format sectors ");
        AccessPSD(hWnd, PSD_FIRST, 0);
        SetActiveWindow(hWnd);
    } else {
        OutputDebugString("BN_CDROM1.0 (WndProcVCD20)\n");
        PBC_Active = 0;
        HandOverToMode(hWnd, message, wParam, lParam);
    }
    SetCursor(old_cursor);
    return 0;
}

LRESULT HandOverToMode(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONUP:
            PanelButtonUp(hWnd, message, wParam, lParam);
            return 0;
        case WM_CHAR:
            return ProcessKeyboardInput(hWnd, message, wParam, lParam);
        default: {
            // Not from the panel's own input (a desktop control, a dropped disc): the Open CDROM
            // command of the new mode.
            CommandCall call;
            call.hWnd = hWnd;
            call.message = message;
            call.wParam = wParam;
            call.lParam = lParam;
            call.keys = wParam;
            RunButtonCommand(BTN_OPEN_CDROM, call);
            return 0;
        }
    }
}
