// The skin: the panel's palette, the one bitmap drawing routine, the paint of the whole panel and
// the position bar's track and knob.
#include <algorithm>
#include <array>
#include <cstring>

#include "state/state.h"
#include "panel/panel.h"
#include "panel/skin.h"

using namespace win;

namespace {

constexpr int PALETTE_SIZE = 230;

struct PaletteRecord {
    BYTE red, green, blue, unused;
};

// Entries 0 to 19 are the skin bitmaps' colours in the order of their colour tables, 20 and 21
// black. Entry 14 differs from the bitmaps (7B 6B 52 there); the bitmaps' own table is what shows.
// The other 208 are the 6 x 6 x 6 colour cube without its eight corners, for other pictures.
constexpr std::array<PaletteRecord, PALETTE_SIZE> MakePaletteTable() {
    std::array<PaletteRecord, PALETTE_SIZE> t{};
    const PaletteRecord skin[22] = {
        {0xFF, 0xFF, 0xFF, 0}, {0xFF, 0xF7, 0xF7, 0}, {0x8C, 0x73, 0x63, 0}, {0xE7, 0xCE, 0xBD, 0},
        {0xD6, 0xB5, 0x9C, 0}, {0xA5, 0x94, 0x84, 0}, {0xD6, 0xBD, 0xA5, 0}, {0x94, 0x84, 0x73, 0},
        {0xCE, 0xAD, 0x8C, 0}, {0xC6, 0x9C, 0x73, 0}, {0x5A, 0x42, 0x29, 0}, {0xA5, 0x73, 0x42, 0},
        {0x7B, 0x5A, 0x31, 0}, {0x42, 0x31, 0x18, 0}, {0x7B, 0x6B, 0x20, 0}, {0x29, 0x21, 0x10, 0},
        {0x4A, 0x42, 0x29, 0}, {0x10, 0x63, 0x00, 0}, {0x21, 0xFF, 0x00, 0}, {0x00, 0x00, 0x00, 0},
        {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x00, 0},
    };
    int n = 0;
    for (const PaletteRecord& r : skin) t[n++] = r;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                const bool corner = (r == 0 || r == 5) && (g == 0 || g == 5) && (b == 0 || b == 5);
                if (!corner)
                    t[n++] = {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0};
            }
    return t;
}

constexpr std::array<PaletteRecord, PALETTE_SIZE> Palette_Table = MakePaletteTable();

// A packed bitmap's header and a full colour table, as StretchDIBits takes it.
struct BitmapDescription {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

std::size_t RowBytes(const BITMAPINFOHEADER& h) {
    return ((static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
}

// Draws the locked packed bitmap `data` of `size` bytes; a resource too short for what its header
// claims is not drawn.
void DrawPackedBitmap(HDC hDC, const BYTE* data, DWORD size, int16_t x, int16_t y, int16_t w, int16_t h) {
    BitmapDescription description;
    if (size < sizeof(BITMAPINFOHEADER)) return;
    std::memcpy(&description.header, data, sizeof(BITMAPINFOHEADER));
    const BITMAPINFOHEADER& header = description.header;
    std::size_t count = header.biClrUsed;
    if (count == 0 && header.biBitCount == 8) count = 256;
    if (header.biWidth <= 0 || header.biWidth > 32767 || header.biHeight == 0 || header.biHeight > 32767 ||
        header.biHeight < -32767 || count > 0x10000)
        return;
    const std::size_t pixels_at = sizeof(BITMAPINFOHEADER) + 4 * count;
    const std::size_t rows = static_cast<std::size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    if (pixels_at > size || RowBytes(header) * rows > size - pixels_at) return;
    std::memset(description.colours, 0, sizeof description.colours);
    std::memcpy(description.colours, data + sizeof(BITMAPINFOHEADER), 4 * std::min<std::size_t>(count, 256));
    StretchDIBits(hDC, x, y, w, h, 0, 0, w, h, data + pixels_at, reinterpret_cast<const BITMAPINFO*>(&description),
                  DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

void DrawSkinBitmap(HWND hWnd, HPALETTE hPal, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h) {
    HDC hDC = GetDC(hWnd);
    SelectPalette(hDC, hPal, FALSE);
    RealizePalette(hDC);
    HRSRC hRes = FindResource(hInst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_BITMAP));
    HGLOBAL hData = hRes ? LoadResource(hInst, hRes) : 0;
    const auto* data = hData ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    if (data) {
        DrawPackedBitmap(hDC, data, SizeofResource(hInst, hRes), x, y, w, h);
        GlobalUnlock(hData);
    }
    if (hData) FreeResource(hData);
    ReleaseDC(hWnd, hDC);
}

void CreatePanelPalette() {
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, 928);
    auto* palette = static_cast<LOGPALETTE*>(GlobalLock(hMem));
    if (!palette) return;
    palette->palVersion = 0x300;
    palette->palNumEntries = PALETTE_SIZE;
    PALETTEENTRY* entry = palette->palPalEntry;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        entry[i].peRed = Palette_Table[i].red;
        entry[i].peGreen = Palette_Table[i].green;
        entry[i].peBlue = Palette_Table[i].blue;
        entry[i].peFlags = 0;
    }
    Panel_Palette = CreatePalette(palette);
    GlobalUnlock(hMem);
    GlobalFree(hMem);
}

void DrawPanel(HWND hWnd) {
    DrawSkinBitmap(hWnd, Panel_Palette, 1, 0, 0, 442, 100);
    DrawSkinBitmap(hWnd, Panel_Palette, Repeat_On == 0 ? 71 : 73, 107, 36, 25, 25);
    const int16_t channel_face = Audio_Channel == 0 ? 67 : Audio_Channel == 1 ? 69 : 65;
    DrawSkinBitmap(hWnd, Panel_Palette, channel_face, 60, 70, 32, 24);
    DrawSkinBitmap(hWnd, Panel_Palette, Mute_On == 0 ? 63 : 27, 137, 70, 32, 24);
    DrawPositionBar(hWnd);
}

void DrawBarTrack(HWND hWnd) { DrawSkinBitmap(hWnd, Panel_Palette, 75, 57, 59, 157, 9); }

void DrawBarKnob(HWND hWnd) {
    DrawSkinBitmap(hWnd, Panel_Palette, 76, static_cast<int16_t>(57 + Knob_Offset), 59, 5, 9);
}

void DrawPositionBar(HWND hWnd) {
    DrawBarTrack(hWnd);
    DrawBarKnob(hWnd);
}

void KnobToStart(HWND hWnd) {
    Knob_Offset = 0;
    DrawPositionBar(hWnd);
}

void KnobToEnd(HWND hWnd) {
    Knob_Offset = 152;
    DrawPositionBar(hWnd);
}
