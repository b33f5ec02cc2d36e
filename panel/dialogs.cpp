// The two dialog boxes: the start-up picture and the About box.
#include <cstring>

#include "state/state.h"
#include "panel/panel.h"
#include "panel/skin.h"

using namespace win;

// Puts up two modal dialogs, a timed picture and a centred About box. When the splash dialog
// starts, it builds a palette from the colour table of an embedded bitmap resource and keeps it in
// Splash_Palette, which each later paint selects before drawing. The palette step and the paint
// step each lock the resource afresh and release it when done, so only the palette is kept between
// messages.
HPALETTE Splash_Palette;

namespace {

// The colour count of a packed bitmap: an 8-bit one that says 0 has a full table of 256.
DWORD ColourCount(const BITMAPINFOHEADER& header) {
    if (header.biClrUsed == 0 && header.biBitCount == 8) return 256;
    return header.biClrUsed;
}

// Returns the packed bitmap, or null when it is absent or fails the size checks. The handle can be
// set even when null is returned, so callers pass it to UnlockSplashBitmap either way, and only
// after their last use of the data.
const BYTE* LockSplashBitmap(HGLOBAL* hData, BITMAPINFOHEADER* header) {
    *hData = 0;
    HRSRC hRes = FindResource(hInst, MAKEINTRESOURCE(213), MAKEINTRESOURCE(RT_BITMAP));
    if (!hRes) return nullptr;
    *hData = LoadResource(hInst, hRes);
    const auto* data = static_cast<const BYTE*>(LockResource(*hData));
    if (!data) return nullptr;
    const DWORD size = SizeofResource(hInst, hRes);
    if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
    std::memcpy(header, data, sizeof(BITMAPINFOHEADER));
    // The picture is drawn at 400 x 300 from its own table: it must hold that much.
    const std::size_t row = ((static_cast<std::size_t>(header->biWidth > 0 ? header->biWidth : 0) *
                              header->biBitCount + 31) / 32) * 4;
    // A negative height marks a top-down bitmap, so the sign is dropped to get the row count.
    const std::size_t rows = static_cast<std::size_t>(header->biHeight > 0 ? header->biHeight : -header->biHeight);
    const std::size_t pixels_at = sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(ColourCount(*header));
    // The order matters: pixels_at is compared with size first, so the unsigned subtraction cannot
    // wrap. The limit of 256 colours also keeps MakeSplashPalette inside its fixed block.
    if (ColourCount(*header) > 256 || pixels_at > size || row * rows > size - pixels_at) return nullptr;
    return data;
}

void UnlockSplashBitmap(HGLOBAL hData) {
    if (!hData) return;
    GlobalUnlock(hData);
    FreeResource(hData);
}

void MakeSplashPalette() {
    HGLOBAL hData;
    BITMAPINFOHEADER header;
    const BYTE* data = LockSplashBitmap(&hData, &header);
    if (data) {
        const DWORD count = ColourCount(header);
        // Room for 256 entries: 8 bytes for a LOGPALETTE with its one built-in entry, plus 4 *
        // 256, makes 1032.
        HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, 1032);
        if (auto* palette = static_cast<LOGPALETTE*>(GlobalLock(hMem))) {
            palette->palVersion = 0x300;
            palette->palNumEntries = static_cast<WORD>(count);
            PALETTEENTRY* entry = palette->palPalEntry;
            const BYTE* table = data + sizeof(BITMAPINFOHEADER);
            for (DWORD i = 0; i < count; ++i) {
                // The bitmap's table stores blue, green, red and a spare byte, so red is read from
                // offset 2 and blue from offset 0.
                entry[i].peRed = table[4 * i + 2];
                entry[i].peGreen = table[4 * i + 1];
                entry[i].peBlue = table[4 * i + 0];
                entry[i].peFlags = 0;
            }
            Splash_Palette = CreatePalette(palette);
            GlobalUnlock(hMem);
        }
        GlobalFree(hMem);
    }
    UnlockSplashBitmap(hData);
}

void PaintSplash(HWND hDlg) {
    SetFocus(hDlg);
    PAINTSTRUCT ps;
    HDC hDC = BeginPaint(hDlg, &ps);
    // The palette must be selected and realized before the picture is drawn, or a 256-colour
    // screen would show it in the wrong colours.
    SelectPalette(hDC, Splash_Palette, FALSE);
    RealizePalette(hDC);
    HGLOBAL hData;
    BITMAPINFOHEADER header;
    if (const BYTE* data = LockSplashBitmap(&hData, &header)) {
        const BYTE* pixels = data + sizeof(BITMAPINFOHEADER) + 4 * ColourCount(header);
        StretchDIBits(hDC, 0, 0, 400, 300, 0, 0, 400, 300, pixels, reinterpret_cast<const BITMAPINFO*>(data),
                      DIB_RGB_COLORS, SRCCOPY);
    }
    UnlockSplashBitmap(hData);
    EndPaint(hDlg, &ps);
}

}  // namespace

BOOL AboutDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            GetWindowRect(hDlg, &Panel_Rect);
            const int w = Panel_Rect.right - Panel_Rect.left;
            const int h = Panel_Rect.bottom - Panel_Rect.top;
            // Half the leftover space goes on each side: a box 300 wide on a screen 1024 wide
            // starts at 362. SWP_NOSIZE makes the two zero sizes ignored.
            SetWindowPos(hDlg, 0, (Screen_Width - w) / 2, (Screen_Height - h) / 2, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            return TRUE;
        }
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL) {
                EndDialog(hDlg, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

BOOL SplashDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowPos(hDlg, 0, (Screen_Width - 400) / 2, (Screen_Height - 300) / 2, 400, 300, SWP_SHOWWINDOW);
            MakeSplashPalette();
            // With no callback given, the timer arrives as WM_TIMER in this procedure and closes
            // the picture after two seconds.
            SetTimer(hDlg, TIMER_SPLASH, 2000, nullptr);
            return TRUE;
        case WM_PAINT:
            PaintSplash(hDlg);
            return FALSE;
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL) {
                EndDialog(hDlg, 0);
                return TRUE;
            }
            return FALSE;
        case WM_TIMER:
        case WM_LBUTTONDOWN:
            // A click shares this path, so the timer is stopped before the dialog ends early.
            KillTimer(hDlg, TIMER_SPLASH);
            EndDialog(hDlg, 0);
            return FALSE;
        default:
            return FALSE;
    }
}
