// Opening a Video CD: the Open CDROM command of each panel procedure and the disc named on the
// command line. A disc with playback control goes to the playback-control procedure (the input
// that invoked the command is handed over to it), Ctrl or a disc without playback control to the
// plain one, where the driver plays the whole disc.
#include <cstring>

#include "disc/disc.h"
#include "panel/panel.h"

#include "state/state.h"
#include "commands/commands.h"
#include "disc/catalog.h"
#include "disc/disc_image.h"
#include "media/media.h"
#include "media/video_window.h"
#include "media/reply_number.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

// Where the next disc of a set starts, as the disc before it asked; 0 for its first list.
uint8_t Next_Volume_Start;

// The walk of a disc just opened: from its first list, or from list id 2 when the disc before
// it in the set asked for that.
void StartVolumeWalk(HWND hWnd) {
    const bool lid2 = (Next_Volume_Start & VOLUME_NEXT_USES_LID2) != 0;
    Next_Volume_Start = 0;
    const int32_t offset = lid2 ? ListOffsetOfId(2) : -1;
    if (offset >= 0)
        AccessPSD(hWnd, PSD_OFFSET, static_cast<uint16_t>(offset));
    else
        AccessPSD(hWnd, PSD_FIRST, 0);
}

// The box that asks for the next disc of a set in a real drive: the tray is out, and once a
// second the drive is looked at; the box closes itself when the disc asked for is in.
int16_t Asked_Volume, Asked_Count;
char Asked_Album[17];
uint8_t Asked_Drive;
char Wrong_Disc_Line[96];
constexpr UINT TIMER_INSERT_DISC = 16;

BOOL InsertDiscDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            char text[96];
            wsprintf(text, "Insert disc %d of %d of %s", Asked_Volume, Asked_Count, Asked_Album);
            SetDlgItemText(hDlg, 101, text);
            Wrong_Disc_Line[0] = 0;
            SetTimer(hDlg, TIMER_INSERT_DISC, 1000, nullptr);
            return TRUE;
        }
        case WM_TIMER: {
            int16_t count = 0, number = 0;
            char album[17];
            if (!ReadVolumeLabel(Asked_Drive, &count, &number, album)) return TRUE;
            if (number == Asked_Volume && count == Asked_Count && std::strcmp(album, Asked_Album) == 0) {
                KillTimer(hDlg, TIMER_INSERT_DISC);
                EndDialog(hDlg, IDOK);
                return TRUE;
            }
            char text[96];
            wsprintf(text, "This is disc %d of %s", number, album);
            if (std::strcmp(text, Wrong_Disc_Line) != 0) {
                std::strcpy(Wrong_Disc_Line, text);
                SetDlgItemText(hDlg, 102, text);
                TRACE("set: %s\n", text);
            }
            return TRUE;
        }
        case WM_COMMAND:
            if (wParam == IDCANCEL) {
                KillTimer(hDlg, TIMER_INSERT_DISC);
                EndDialog(hDlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// The next disc of a set in a real drive: asked for with the tray out, then opened as Open
// CDROM opens a disc (`keys` MK_CONTROL: without its menus). Cancel leaves the end as it is.
int16_t AskForSetVolume(HWND hWnd, int16_t volume, WPARAM keys) {
    if (Volume_Drive < 0) return 0;
    Asked_Volume = volume;
    Asked_Count = Volume_Count;
    Asked_Drive = static_cast<uint8_t>(Volume_Drive);
    std::memcpy(Asked_Album, Volume_Album, sizeof Asked_Album);
    const uint8_t start = volume > Volume_Number ? Volume_Flags : 0;
    TRACE("set: insert disc %d of %d of %s\n", volume, Volume_Count, Volume_Album);
    EjectVolumeDrive();
    if (DialogBox(hInst, MAKEINTRESOURCE(232), hWnd, InsertDiscDialogProc) != IDOK) {
        OutputDebugString("set: the next disc was not inserted\n");
        return 0;
    }
    TRACE("set: disc %d of %d of %s is in\n", volume, Asked_Count, Asked_Album);
    PreferDrive(Asked_Drive);
    Next_Volume_Start = keys ? 0 : start;
    CommandCall call;
    call.hWnd = hWnd;
    call.wParam = keys;
    call.keys = keys;
    RunButtonCommand(BTN_OPEN_CDROM, call);
    Next_Volume_Start = 0;
    if (keys && Disc_Opened == 1) CommandPlay(hWnd);
    return 1;
}

int32_t CurrentTrackNumber(HWND hWnd) {
    SendMCIQuiet(hWnd, "status mcidrv current track ");
    return ReplyNumber(MCI_Reply);
}

}  // namespace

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
            ReadDiscVolume();
            StartVolumeWalk(hWnd);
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
    const DWORD handle_result = SendMCIQuiet(hWnd, "status mcidrv window handle ");
    if (LOWORD(handle_result) != 0) {
        char text[256];
        if (NoVideoCDReason(text, sizeof text)) {
            // The disc the user named: why it cannot be played (not there, not a Video CD).
            MessageBox(hWnd, text, "ERROR", MB_ICONHAND);
        } else if (LOWORD(handle_result) == MCIERR_NO_DISC) {
            // No disc at all: what Open CDROM says, the driver's own words.
            if (mciGetErrorString(handle_result, text, sizeof text) != 1) std::strcpy(text, "Unknow error!");
            MessageBox(hWnd, text, "MCI Error", MB_OK | MB_ICONHAND);
        } else {
            MessageBox(hWnd, "Get Video Window Handle Error.", "ERROR", MB_ICONHAND);
        }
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
    ReadDiscVolume();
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
    ReadDiscVolume();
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
        ReadDiscVolume();
        StartVolumeWalk(hWnd);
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

void OpenDiscImage(HWND hWnd, const char* path, WPARAM keys) {
    char text[256];
    const int16_t drive = MountDiscImage(path, text, sizeof text);
    if (drive < 0 || !CheckVideoCDDisc(static_cast<uint8_t>(drive), text, sizeof text)) {
        MessageBox(hWnd, text, "ERROR", MB_ICONHAND);
        return;
    }
    CommandCall call;
    call.hWnd = hWnd;
    call.wParam = (keys & MK_CONTROL) ? MK_CONTROL : 0;
    call.keys = call.wParam;
    RunButtonCommand(BTN_OPEN_CDROM, call);
}

void OpenDroppedFile(HWND hWnd, const char* path, WPARAM keys) {
    if (IsDiscImageName(path)) {
        OpenDiscImage(hWnd, path, keys);
        return;
    }
    // An MPEG file: as chosen in the Open File dialog (a walk under playback control ends).
    KillTimer(hWnd, Timer_VCD20);
    if (OpenChosenFile(hWnd, path) == OPEN_FILE_DISC_IMAGE) OpenDiscImage(hWnd, Chosen_Image, keys);
}

LRESULT ProcessDroppedFiles(HDROP hDrop) {
    char path[256];
    // Only the first file of a drop is opened, as only one file is chosen in the dialog.
    const UINT length = DragQueryFile(hDrop, 0, nullptr, 0);
    const bool fits = length > 0 && length < sizeof path && DragQueryFile(hDrop, 0, path, sizeof path) == length;
    DragFinish(hDrop);
    if (length == 0) return 0;
    if (!fits) {
        MessageBox(hWND_panel, "This file cannot be opened: its path is longer than 255 characters.", "ERROR", MB_ICONHAND);
        return 0;
    }
    OpenDroppedFile(hWND_panel, path, GetKeyState(VK_CONTROL) < 0 ? MK_CONTROL : 0);
    return 0;
}

bool AtSetVolumeEnd(HWND hWnd, int16_t step) {
    if (!DiscInSet()) return false;
    if (step > 0 && Volume_Number >= Volume_Count) return false;
    if (step < 0 && Volume_Number <= 1) return false;
    if (PBC_Active == 1) {
        if (step > 0) return PSD.type == PSD_END_LIST;
        return PSD_Offset == 0 && PSD.previous_offset == PSD_NO_LIST;
    }
    if (Disc_Opened != 1) return false;
    const int32_t track = CurrentTrackNumber(hWnd);
    return step > 0 ? track >= Last_Track : track <= 1;
}

int16_t OpenSetVolume(HWND hWnd, int16_t step) {
    if (!DiscInSet()) return 0;
    const int16_t volume = static_cast<int16_t>(Volume_Number + step);
    if (volume < 1 || volume > Volume_Count) return 0;
    const bool whole = PBC_Active != 1;
    if (Volume_Image[0] == 0) return AskForSetVolume(hWnd, volume, whole ? MK_CONTROL : 0);
    char path[256];
    if (!FindSetVolume(volume, path, sizeof path)) {
        TRACE("set: disc %d of %d of %s is not beside the image\n", volume, Volume_Count, Volume_Album);
        return 0;
    }
    TRACE("set: disc %d of %d of %s: %s\n", volume, Volume_Count, Volume_Album, path);
    const uint8_t start = step > 0 ? Volume_Flags : 0;
    Next_Volume_Start = whole ? 0 : start;
    OpenDiscImage(hWnd, path, whole ? MK_CONTROL : 0);
    Next_Volume_Start = 0;
    if (!whole || Disc_Opened != 1) return PBC_Active == 1 ? 1 : 0;
    // A whole disc is opened stopped: it plays on, from its second sequence when asked.
    if ((start & VOLUME_NEXT_USES_TRACK3) && Last_Track >= 2) {
        SendMCI(hWnd, "set mcidrv time format tmsf ");
        SendMCI(hWnd, "seek mcidrv to %d ", 2);
        SendMCI(hWnd, "set mcidrv time format ms ");
    }
    CommandPlay(hWnd);
    return 1;
}
