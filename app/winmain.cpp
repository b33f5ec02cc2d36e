// Start-up, settings and shutdown.
#include "app/app.h"
#include "app/state.h"
#include "disc/cdrom.h"
#include "media/media.h"
#include "panel/panel.h"

#include <initializer_list>

using namespace win;

namespace {

// A null value removes the key itself. WinMain does this at start and at exit, so keys left by a
// session cut short go at the next start.
void DeleteVirtualDriverKeys() {
    WritePrivateProfileString("MCI", "DODEdevav", nullptr, "system.ini");
    WritePrivateProfileString("MCI", "DUZIRadade", nullptr, "system.ini");
}

void RegisterPanelClass(HINSTANCE hInstance) {
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProcVCD;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, 201);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "VCD Vornet";
    RegisterClass(&wc);
}

// Writes what KeepPanelPosition last stored; 16 characters hold any 32-bit decimal, 12 at most
// with sign and terminator.
void SavePanelPosition() {
    char value[16];
    wsprintf(value, "%d", Panel_X);
    WritePrivateProfileString("Control Pannel", "Initial Position X", value, "quillon.ini");
    wsprintf(value, "%d", Panel_Y);
    WritePrivateProfileString("Control Pannel", "Initial Position Y", value, "quillon.ini");
}

// Frees the nine instances MakeProcInstances fills and nulls each pointer. A procedure added there
// needs its entry here too.
void FreeProcInstances() {
    for (FARPROC* p : {&lpfnTimerProcVolume, &lpfnTimerProcNumber, &lpfnTimerProcHint, &lpfnAboutDialogProc,
                       &lpfnSplashDialogProc, &lpfnTimerProcAccessPSD, &lpfnTimerProcAccessItem,
                       &lpfnTimerProcSelectionTimeOut, &lpfnTimerProcAutoPause}) {
        FreeProcInstance(*p);
        *p = nullptr;
    }
}

}  // namespace

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* lpCmdLine, int nCmdShow) {
    MSG msg;
    hInst = hInstance;
    InitDiscAccess();
    // The class must exist before CreateWindow below, which finds it by the same name.
    if (hPrevInstance == 0) RegisterPanelClass(hInstance);
    DeleteVirtualDriverKeys();

    HDC hDC = GetDC(0);
    Screen_Width = static_cast<int16_t>(GetDeviceCaps(hDC, HORZRES));
    Screen_Height = static_cast<int16_t>(GetDeviceCaps(hDC, VERTRES));
    ReleaseDC(0, hDC);

    // A missing key gives 30000, which the check below turns into the default place: on a
    // 1024-pixel-wide screen 30000 + 442 is past the edge, so both coordinates become 50.
    Panel_X = static_cast<int16_t>(GetPrivateProfileInt("Control Pannel", "Initial Position X", 30000, "quillon.ini"));
    Panel_Y = static_cast<int16_t>(GetPrivateProfileInt("Control Pannel", "Initial Position Y", 30000, "quillon.ini"));
    // The sums are compared in 32 bits, so they cannot wrap; a negative position passes.
    if (static_cast<int32_t>(Panel_X) + 442 > Screen_Width || static_cast<int32_t>(Panel_Y) + 100 > Screen_Height) {
        Panel_X = 50;
        Panel_Y = 50;
    }
    TRACE("Control Pannel Initial Position =(%d,%d)\n", Panel_X, Panel_Y);

    // WM_CREATE is handled inside this call: the start values are set and the splash dialog has
    // closed before hWND_panel gets its value.
    hWND_panel = CreateWindow("VCD Vornet", "VCD Vornet", WS_POPUPWINDOW, Panel_X, Panel_Y, 442, 100, 0, 0,
                              hInstance, nullptr);
    ShowWindow(hWND_panel, nCmdShow);
    UpdateWindow(hWND_panel);
    // Comes after creation, since InitVideoWindowClass would clear the file and disc flags set any
    // earlier.
    CheckCommandLine(hWND_panel, lpCmdLine ? lpCmdLine : "");

    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    ExitDiscAccess();
    // After a close from the system menu the panel is gone: the position it had then stays.
    if (IsWindow(hWND_panel)) KeepPanelPosition(hWND_panel);
    SavePanelPosition();
    DeleteVirtualDriverKeys();
    // Waits until the loop has ended, because timers and dialogs are called through these
    // pointers.
    FreeProcInstances();
    return msg.wParam;
}

// Stores screen coordinates, so the window must still exist: WM_DESTROY calls this before the
// handle dies, WinMain only after IsWindow.
void KeepPanelPosition(HWND hWnd) {
    GetWindowRect(hWnd, &Panel_Rect);
    Panel_X = Panel_Rect.left;
    Panel_Y = Panel_Rect.top;
}

// Runs from WM_CREATE and also sets the player's start values, before OnCreate makes its timer
// procedures.
void InitVideoWindowClass(HWND hWnd) {
    LoadHintText("hinttext.txt");

    RegisterVideoWindowClass(WndProcVideo);

    hWND_video = 0;
    // Playback control is tested as == 1, so -1 leaves messages with WndProcVCD.
    PBC_Active = -1;
    File_Loaded = Disc_Opened = CDDA_Opened = Is_Playing = Is_Paused = 0;
    Volume = 900;
    Audio_Channel = 2;
    Repeat_On = Mute_On = 0;
    Current_Track = 0;
    Number_Key_Count = 0;
    Typed_Number = 0;
    SL_loop_count = 0;
    Panel_Active = 0;
    Video_Size_Mode = 1;
    Force_VCD1 = Direct_Driver = 0;
    Door_Open = Hint_Shown = Volume_Ticks = 0;
    Last_Directory[0] = 0;

    HDC hDC = GetDC(hWnd);
    Screen_Width = static_cast<int16_t>(GetDeviceCaps(hDC, HORZRES));
    Screen_Height = static_cast<int16_t>(GetDeviceCaps(hDC, VERTRES));
    ReleaseDC(hWnd, hDC);

    Metric_CXFrame = static_cast<int16_t>(GetSystemMetrics(SM_CXFRAME));
    Metric_CYFrame = static_cast<int16_t>(GetSystemMetrics(SM_CYFRAME));
    Metric_CYCaption = static_cast<int16_t>(GetSystemMetrics(SM_CYCAPTION));
    Metric_CYMenu = static_cast<int16_t>(GetSystemMetrics(SM_CYMENU));
}
