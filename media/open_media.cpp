// Opening media: an MPEG file from the file dialog or the command line, the Video CD in the
// drive from the command line, and the Open CDROM command of each panel procedure. Each decides
// between a loaded file, a whole disc played by the driver, and a disc under playback control.
#include <cstdio>
#include <cstring>

#include "state/state.h"
#include "disc/catalog.h"
#include "disc/disc_image.h"
#include "media/media.h"
#include "media/video_window.h"
#include "media/reply_number.h"
#include "pbc/pbc.h"

using namespace win;

namespace {

// Room for a path inside "load mcidrv %s " within the 256-character command buffer.
constexpr std::size_t Load_Path_Room = sizeof MCI_Command - sizeof "load mcidrv  " + 1;

// MPEG files first, as always; disc images are the second choice.
const char Open_File_Filter[] =
    "MPEG Files(*.mpg;*.dat)\0*.mpg;*.dat\0"
    "Disc Images(*.cue;*.bin;*.img;*.toc;*.nrg;*.ccd;*.mds;*.mdf;*.iso)\0*.cue;*.bin;*.img;*.toc;*.nrg;*.ccd;*.mds;*.mdf;*.iso\0"
    "All Files(*.*)\0*.*\0";

void ShowPathTooLong(HWND hWnd) {
    MessageBox(hWnd, "This file cannot be opened: its path is longer than 255 characters.", "ERROR", MB_ICONHAND);
}

}  // namespace

char Chosen_Image[256];

void SendVolume(HWND hWnd, const char* side, DWORD* result) {
    *result = SendMCI(hWnd, "setaudio mcidrv %s volume to %d ", side, static_cast<int>(Volume));
}

namespace {

// The steps after "load mcidrv %s " that a file opened from the dialog and one named on the
// command line share: the video window, volume, length, and the rewind to the start.
void PrepareLoadedFile(HWND hWnd, bool audio_channel) {
    DWORD result;
    RECT source;
    ReadVideoSource(hWnd, &source);
    TRACE("video size : (%d,%d)-(%d,%d)\n", source.left, source.top, source.right, source.bottom);
    if (hWND_video == 0) {
        if (Source_Width != 0 || Source_Height != 0) CreateVideoWindow();
    } else if (Source_Width == 0 && Source_Height == 0) {
        // A file without pictures: no empty window stays on the screen.
        DestroyWindow(hWND_video);
        hWND_video = 0;
    }
    if (hWND_video != 0) {
        SendMCI(hWnd, "window mcidrv handle %d ", hWND_video);
    }
    SendVolume(hWnd, "left", &result);
    SendVolume(hWnd, "right", &result);
    SendMCI(hWnd, "set mcidrv time format ms");
    SendMCI(hWnd, "status mcidrv length ");
    Video_Length_ms = ReplyNumber(MCI_Reply);
    if (audio_channel) {
        const char* source = Audio_Channel == 0 ? "left" : Audio_Channel == 1 ? "right" : Audio_Channel == 2 ? "stereo" : nullptr;
        if (source) {
            SendMCI(hWnd, "setaudio mcidrv source to %s ", source);
        }
    }
    SendMCI(hWnd, "stop mcidrv ");
    Is_Paused = 0;
    Is_Playing = 0;
    SendMCI(hWnd, "seek mcidrv to start ");
}

// Loads a file whose path QuotePathForMCI has already made ready; 0 when the driver refused it.
bool LoadFile(HWND hWnd, const char* load_path) {
    File_Loaded = 1;
    PBC_Active = 0;
    Disc_Opened = 0;
    Is_Playing = 0;
    if (SendMCI(hWnd, "load mcidrv %s ", load_path) != 0) {
        OutputDebugString("*** Load file error.***\n");
        CloseDriver(hWnd);
        return false;
    }
    return true;
}

}  // namespace

void ReturnToProgramDirectory() {
    setdisk_dos(Program_Drive);
    chdir_dos(Program_Directory);
}

DWORD ReadVideoSource(HWND hWnd, RECT* source) {
    const DWORD result = SendMCI(hWnd, "where mcidrv source ");
    int left = 0, top = 0, right = 0, bottom = 0;
    std::sscanf(MCI_Reply, "%d%d%d%d", &left, &top, &right, &bottom);
    if (source) *source = {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                           static_cast<int16_t>(bottom)};
    Source_Width = static_cast<int16_t>(right - left);
    Source_Height = static_cast<int16_t>(bottom - top);
    return result;
}

int16_t CommandOpenFile(HWND hWnd) {
    char title[256] = "";
    OPENFILENAME ofn;
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hWnd;
    ofn.lpstrFilter = Open_File_Filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFileTitle = title;  // only the name: the directory is the one the dialog leaves current
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = Last_Directory;
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (!GetOpenFileName(&ofn)) return 0;

    char directory[256];
    if (getcwd_dos(directory, sizeof directory) == 0) {
        ShowPathTooLong(hWnd);
        return 1;
    }
    std::strcpy(Last_Directory, directory);
    const std::size_t n = std::strlen(directory);
    const bool ends_in_separator = n > 0 && (directory[n - 1] == '/' || directory[n - 1] == '\\');
    char path[256];
    if (wsprintf(path, "%s%s%s", directory, ends_in_separator ? "" : "/", title) < 0) {
        ShowPathTooLong(hWnd);
        return 1;
    }
    return OpenChosenFile(hWnd, path);
}

int16_t OpenChosenFile(HWND hWnd, const char* path) {
    if (IsDiscImageName(path)) {
        // A disc image is opened as a disc, by the caller.
        std::snprintf(Chosen_Image, sizeof Chosen_Image, "%s", path);
        return OPEN_FILE_DISC_IMAGE;
    }
    char load_path[Load_Path_Room];
    if (!QuotePathForMCI(hWnd, path, load_path, sizeof load_path)) return 1;
    std::snprintf(Current_File, sizeof Current_File, "%s", path);

    ReturnToProgramDirectory();
    if (!OpenMCIDriver(hWnd, 13)) return 1;
    if (!LoadFile(hWnd, load_path)) return 1;
    PrepareLoadedFile(hWnd, true);
    SetActiveWindow(hWnd);
    return 0;
}

void PlayCommandLineFile(HWND hWnd, const char* file) {
    OutputDebugString("PlayCommandLineFile\n");
    char load_path[Load_Path_Room];
    if (!QuotePathForMCI(hWnd, file, load_path, sizeof load_path)) return;
    ReturnToProgramDirectory();
    if (!OpenMCIDriver(hWnd, 13)) return;
    if (!LoadFile(hWnd, load_path)) return;
    PrepareLoadedFile(hWnd, false);
    SendMCI(hWnd, "play mcidrv notify");
    Is_Paused = 0;
    Is_Playing = 1;
    SetActiveWindow(hWnd);
}
