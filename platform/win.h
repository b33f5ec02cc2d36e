// The boundary between the player and the platform: a small Win16-style API.
//
// The player calls only what is declared here (and in the narrow headers mmio.h, cdrom.h,
// commdlg.h, dialog.h). Names, argument orders and results follow the 16-bit Windows calls the
// player was written against, so player code reads as it did there. Everything is served by the
// platform core over a backend (SDL2 in the program, headless in the tests).
//
// Threads: every call belongs to the player thread, except PostMessage, which any thread may
// call (the MPEG driver's workers report through it).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace win {

// ---------------------------------------------------------------------------------------------
// Basic types. Handles are small integers that fit in 16 bits.
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;
using LONG = std::int32_t;
using WPARAM = std::uint16_t;
using LPARAM = std::intptr_t;  // wide enough for the pointers that some messages carry
using LRESULT = std::int32_t;
using COLORREF = std::uint32_t;

using HANDLE = std::uint16_t;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HPALETTE = HANDLE;
using HPEN = HANDLE;
using HBRUSH = HANDLE;
using HCURSOR = HANDLE;
using HICON = HANDLE;
using HMENU = HANDLE;
using HRSRC = HANDLE;
using HGLOBAL = HANDLE;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
using FARPROC = void (*)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct POINT {
    int16_t x = 0, y = 0;
};
struct RECT {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

constexpr WORD LOWORD(std::uint32_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uint32_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<WORD>(lo))) |
        (static_cast<std::uint32_t>(static_cast<WORD>(hi)) << 16)));
}
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// ---------------------------------------------------------------------------------------------
// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CANCELMODE = 0x001F;  // a modal box opened: end a drag or a capture
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
// The wheel: wParam is the signed turn as a 16-bit value, 120 a notch (positive away from the
// user); lParam the client point.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr int WHEEL_DELTA = 120;
constexpr UINT WM_DROPFILES = 0x0233;  // wParam: an HDROP naming the files dropped on the window
constexpr UINT MM_MCINOTIFY = 0x03B9;  // 953
constexpr UINT WM_USER = 0x0400;

// MM_MCINOTIFY codes (wParam).
constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 1;
constexpr WPARAM MCI_NOTIFY_SUPERSEDED = 2;
constexpr WPARAM MCI_NOTIFY_ABORTED = 4;
constexpr WPARAM MCI_NOTIFY_FAILURE = 8;

// Key-state bits of mouse messages (wParam).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// WM_ACTIVATE wParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

// Virtual keys used by WM_KEYDOWN and GetKeyState.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F4 = 0x73;

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = 0;
    HMENU hMenu = 0;
    HWND hwndParent = 0;
    int16_t cy = 0, cx = 0, y = 0, x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct MINMAXINFO {
    POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

struct WINDOWPOS {
    HWND hwnd = 0;
    HWND hwndInsertAfter = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// ---------------------------------------------------------------------------------------------
// Window classes and windows.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

constexpr int16_t CW_USEDEFAULT = static_cast<int16_t>(0x8000);

// Stock objects (GetStockObject).
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// Registers a class; 0 when the name is taken (a second registration fails harmlessly).
ATOM RegisterClass(const WNDCLASS* wc);

// Creates a window; WM_CREATE runs inside the call with a CREATESTRUCT whose lpCreateParams is
// lpParam. A window procedure that returns -1 from WM_CREATE fails the creation (result 0).
// x, y, nWidth, nHeight are the window rectangle (frame and caption included).
HWND CreateWindow(const char* class_name, const char* window_name, DWORD style, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                  void* lpParam);
// Sends WM_DESTROY, then forgets the window (its timers die with it).
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
// Default handling: WM_CLOSE destroys, WM_NCLBUTTONDBLCLK maximises or restores a window with
// WS_MAXIMIZEBOX, WM_ERASEBKGND fills with the class brush, WM_GETMINMAXINFO gives the screen.
LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Thread-safe. Fails (0) for a window that does not exist.
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);
// Blocks until a message arrives, dispatching due timers as WM_TIMER messages. Returns 0 for
// WM_QUIT, else 1.
BOOL GetMessage(MSG* msg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessage(MSG* msg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Key downs become WM_CHAR: Ctrl+letter gives 1..26, Enter 13, Tab 9, Esc 27, Backspace 8.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure, or the TIMERPROC given with a WM_TIMER message's lParam.
LRESULT DispatchMessage(const MSG* msg);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// Sends WM_PAINT at once when part of the window is invalid.
void UpdateWindow(HWND hWnd);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
// Sends WM_WINDOWPOSCHANGING (the procedure may change the record) before it moves the window.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
void GetWindowRect(HWND hWnd, RECT* rect);
void GetClientRect(HWND hWnd, RECT* rect);

constexpr int GWL_STYLE = -16;
LONG GetWindowLong(HWND hWnd, int nIndex);
// Changing the style changes the frame: the client rectangle is recomputed from the window rect.
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
BOOL IsZoomed(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL BringWindowToTop(HWND hWnd);
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
HWND SetFocus(HWND hWnd);
int GetWindowText(HWND hWnd, char* text, int nMaxCount);
HWND SetCapture(HWND hWnd);
void ReleaseCapture();
HWND GetCapture();
void GetCursorPos(POINT* pt);
void ScreenToClient(HWND hWnd, POINT* pt);
void ClientToScreen(HWND hWnd, POINT* pt);
// Negative when the key is down (Shift, Control, Menu).
int16_t GetKeyState(int nVirtKey);

void InvalidateRect(HWND hWnd, const RECT* rect, BOOL bErase);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
int GetSystemMetrics(int nIndex);

// ---------------------------------------------------------------------------------------------
// Timers. Starting an id again for the same window replaces its procedure and period. A 0 ms
// timer fires at the next pass of the loop. Timers run in the main loop and in every modal loop.
UINT SetTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT uIDEvent);
// Milliseconds of the platform clock (virtual in the tests).
DWORD GetTickCount();

// ---------------------------------------------------------------------------------------------
// Cursors.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_HAND = 32649;  // over a place that a click selects
HCURSOR LoadCursor(HINSTANCE hInstance, int id);
HCURSOR SetCursor(HCURSOR hCursor);  // returns the previous cursor
HCURSOR GetCursor();
HICON LoadIcon(HINSTANCE hInstance, int id);

// ---------------------------------------------------------------------------------------------
// Message boxes: modal; timers and posted messages keep being dispatched while one is open.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
int MessageBox(HWND hWndOwner, const char* text, const char* caption, UINT type);

// ---------------------------------------------------------------------------------------------
// Dialogs from templates built into the program (RT_DIALOG). DialogBox runs a modal loop (timers
// and posted messages keep being dispatched) until the procedure calls EndDialog; its result is
// EndDialog's. Enter reaches the procedure as WM_COMMAND IDOK, Esc as WM_COMMAND IDCANCEL.
int DialogBox(HINSTANCE hInstance, const char* lpTemplate, HWND hWndOwner, DLGPROC lpDialogFunc);
BOOL EndDialog(HWND hDlg, int nResult);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
// Replaces the text of a dialog's control and draws the box again. FALSE when there is no such
// control.
BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, const char* lpString);

// Files dropped on a window (the desktop's drag and drop) arrive as WM_DROPFILES with an HDROP.
// DragQueryFile with iFile 0xFFFF gives the number of files; otherwise it copies file iFile's
// path (cut to cch - 1 characters, always terminated; null lpszFile: its length) and returns
// its length. DragFinish frees the handle.
using HDROP = HANDLE;
UINT DragQueryFile(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch);
void DragFinish(HDROP hDrop);

// The file chooser (a real desktop chooser in the program). Timers keep running while it is open.
struct OPENFILENAME {
    DWORD lStructSize = 0;
    HWND hwndOwner = 0;
    HINSTANCE hInstance = 0;
    const char* lpstrFilter = nullptr;  // pairs of zero-ended texts, ended by an empty text
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    char* lpstrFile = nullptr;  // the full path (may be null)
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  // the name without its directory
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
};
constexpr DWORD OFN_PATHMUSTEXIST = 0x0800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
// 1 when a file was chosen; 0 when cancelled or when a name did not fit its buffer. The current
// directory becomes the chosen file's directory.
BOOL GetOpenFileName(OPENFILENAME* ofn);

// ---------------------------------------------------------------------------------------------
// GDI.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
constexpr int RC_PALETTE = 0x0100;

HDC GetDC(HWND hWnd);  // 0 gives the screen
int ReleaseDC(HWND hWnd, HDC hDC);
int GetDeviceCaps(HDC hDC, int nIndex);

struct PAINTSTRUCT {
    HDC hdc = 0;
    BOOL fErase = 0;
    RECT rcPaint;
};
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps);
void EndPaint(HWND hWnd, const PAINTSTRUCT* ps);

struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD SRCCOPY = 0x00CC0020;

// Draws an 8-bit (or 24-bit) uncompressed DIB through its own colour table. A positive biHeight
// is a bottom-up bitmap whose source origin is its lower-left corner. Stretches when the source
// and destination sizes differ. Returns the number of scan lines drawn, 0 on failure.
int StretchDIBits(HDC hDC, int XDest, int YDest, int nDestWidth, int nDestHeight, int XSrc,
                  int YSrc, int nSrcWidth, int nSrcHeight, const void* lpBits,
                  const BITMAPINFO* lpBitsInfo, UINT iUsage, DWORD dwRop);

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_NOCOLLAPSE = 0x04;
// Palettes are kept as objects; on a true-colour display they change nothing.
HPALETTE CreatePalette(const LOGPALETTE* lplgpl);
HPALETTE SelectPalette(HDC hDC, HPALETTE hPal, BOOL bForceBackground);
UINT RealizePalette(HDC hDC);

constexpr int PS_SOLID = 0;
HPEN CreatePen(int fnPenStyle, int nWidth, COLORREF crColor);
HGDIOBJ GetStockObject(int fnObject);
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hgdiobj);  // returns the object it replaced
BOOL DeleteObject(HGDIOBJ hObject);
DWORD MoveTo(HDC hDC, int X, int Y);  // returns the old position (x low word, y high word)
BOOL LineTo(HDC hDC, int nXEnd, int nYEnd);  // the end point itself is not drawn
int FillRect(HDC hDC, const RECT* rect, HBRUSH hbr);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetBkColor(HDC hDC, COLORREF crColor);
COLORREF SetTextColor(HDC hDC, COLORREF crColor);
// Text in the default font (DejaVu Sans standing in for the system font); in OPAQUE mode (the
// default) its cell is filled with the background colour first.
BOOL TextOut(HDC hDC, int nXStart, int nYStart, const char* lpString, int cbString);
// Width (low word) and height (high word) of a text in the default font.
DWORD GetTextExtent(HDC hDC, const char* lpString, int cbString);

// ---------------------------------------------------------------------------------------------
// Resources built into the program.
constexpr int RT_BITMAP = 2;
constexpr int RT_ICON = 3;
constexpr int RT_DIALOG = 5;
inline const char* MAKEINTRESOURCE(int id) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}
HRSRC FindResource(HINSTANCE hInstance, const char* lpName, const char* lpType);
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo);
const void* LockResource(HGLOBAL hResData);
BOOL FreeResource(HGLOBAL hResData);
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo);

// ---------------------------------------------------------------------------------------------
// Kernel.
// The full path of the executable. Fails (0) when it does not fit.
int GetModuleFileName(HINSTANCE hInstance, char* filename, int size);
// Windows version in the low word (major low byte, minor high byte), DOS version in the high
// word (major high byte, minor low byte): Windows 3.95 on DOS 7.0.
DWORD GetVersion();
constexpr DWORD WF_PMODE = 0x0001;
constexpr DWORD WF_ENHANCED = 0x0020;
constexpr DWORD WF_WINNT = 0x4000;
DWORD GetWinFlags();
FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC lpProc);
template <typename F>
FARPROC MakeProcInstance(F* proc, HINSTANCE hInstance) {
    return MakeProcInstance(reinterpret_cast<FARPROC>(proc), hInstance);
}

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT uFlags, DWORD dwBytes);
HGLOBAL GlobalReAlloc(HGLOBAL hMem, DWORD dwBytes, UINT uFlags);
void* GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);  // 0 on success
DWORD GlobalSize(HGLOBAL hMem);

// Writes to the trace sink: nothing when VORNET_TRACE is unset, stderr for "-", else the file.
void OutputDebugString(const char* text);

// A bounded sprintf: never writes past `capacity` bytes (terminator included). Returns the
// length written, or -1 when the result did not fit (the buffer then holds an empty text).
int wsprintf(char* buffer, std::size_t capacity, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// The same over an argument list (for routines that format on behalf of their callers).
int wvsprintf(char* buffer, std::size_t capacity, const char* format, std::va_list args);
// The player's 256-character buffers, with the format checked by the compiler.
int wsprintf(char (&buffer)[256], const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
template <std::size_t N, typename... Args>
    requires(N != 256)
int wsprintf(char (&buffer)[N], const char* format, Args... args) {
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    return wsprintf(static_cast<char*>(buffer), N, format, args...);
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

// Private profile files. A bare file name lives in the Windows directory. Files are rewritten
// atomically. A key or value holding a line break is refused (result 0).
UINT GetPrivateProfileInt(const char* section, const char* key, int nDefault, const char* file);
// With key null: all key names of the section, each ended by a zero byte, and one more zero
// byte; the default when the section is missing. Returns the count of bytes copied (without the
// final zero).
int GetPrivateProfileString(const char* section, const char* key, const char* lpDefault,
                            char* returned, int nSize, const char* file);
// A null value deletes the key; a null key deletes the section.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// DOS services the player uses: current drive and directory.
int getcwd_dos(char* buffer, int size);  // the current directory, 0 on failure
int chdir_dos(const char* path);         // 0 on success
void setdisk_dos(int drive);             // 1 = A

// ---------------------------------------------------------------------------------------------
// MCI.
using MCIERROR = DWORD;
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
constexpr MCIERROR MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr MCIERROR MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
constexpr MCIERROR MCIERR_PARAM_OVERFLOW = MCIERR_BASE + 12;
constexpr MCIERROR MCIERR_MISSING_STRING_ARGUMENT = MCIERR_BASE + 13;
constexpr MCIERROR MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
constexpr MCIERROR MCIERR_PARSER_INTERNAL = MCIERR_BASE + 15;
constexpr MCIERROR MCIERR_DRIVER_INTERNAL = MCIERR_BASE + 16;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
constexpr MCIERROR MCIERR_FILE_NOT_FOUND = MCIERR_BASE + 19;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
constexpr MCIERROR MCIERR_INTERNAL = MCIERR_BASE + 21;
constexpr MCIERROR MCIERR_DRIVER = MCIERR_BASE + 22;
constexpr MCIERROR MCIERR_CANNOT_USE_ALL = MCIERR_BASE + 23;
constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = MCIERR_BASE + 28;
constexpr MCIERROR MCIERR_FILE_NOT_SAVED = MCIERR_BASE + 30;
constexpr MCIERROR MCIERR_DEVICE_TYPE_REQUIRED = MCIERR_BASE + 31;
constexpr MCIERROR MCIERR_DEVICE_LOCKED = MCIERR_BASE + 32;
constexpr MCIERROR MCIERR_DUPLICATE_ALIAS = MCIERR_BASE + 33;
constexpr MCIERROR MCIERR_BAD_CONSTANT = MCIERR_BASE + 34;
constexpr MCIERROR MCIERR_MUST_USE_SHAREABLE = MCIERR_BASE + 35;
constexpr MCIERROR MCIERR_MISSING_DEVICE_NAME = MCIERR_BASE + 36;
constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = MCIERR_BASE + 37;
constexpr MCIERROR MCIERR_NO_CLOSING_QUOTE = MCIERR_BASE + 38;
constexpr MCIERROR MCIERR_INVALID_FILE = MCIERR_BASE + 40;
constexpr MCIERROR MCIERR_FILE_READ = MCIERR_BASE + 92;
constexpr MCIERROR MCIERR_FILE_WRITE = MCIERR_BASE + 93;
constexpr MCIERROR MCIERR_NOT_MPEG_STREAM = MCIERR_BASE + 200;  // our MPEG driver's own
constexpr MCIERROR MCIERR_NO_DISC = MCIERR_BASE + 201;           // our drivers' own

// Sends a command string to the device named by its alias (or opens one: "open TYPE alias NAME").
// A double-quoted token may hold blanks. The reply text goes to `reply` (cut to its length,
// always terminated). With "notify" the device posts MM_MCINOTIFY to hwndCallback.
MCIERROR mciSendString(const char* command, char* reply, UINT reply_length, HWND hwndCallback);
// 1 when the error has a text (copied, cut to the length), else 0.
BOOL mciGetErrorString(MCIERROR error, char* text, UINT length);

}  // namespace win
