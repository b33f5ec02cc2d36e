// TEST-ONLY stand-ins for routines of other folders that are not written yet, so these tests link
// before they land. Every definition is weak: a real one linked in wins. Delete this file once
// panel/ (skin), pbc/, media/ and the dialog manager are in.
#include "app/app.h"
#include "app/state.h"
#include "media/media.h"
#include "panel/panel.h"

using namespace win;

#define WEAK [[gnu::weak]]

// Skin: the hit areas and faces of the button table; drawing itself is left out.
WEAK void DrawSkinBitmap(HWND, HPALETTE, int16_t, int16_t, int16_t, int16_t, int16_t) {}
WEAK void DrawPanel(HWND) {}
WEAK void CreatePanelPalette() {}
WEAK void DrawBarTrack(HWND) {}
WEAK void DrawBarKnob(HWND) {}
// The track goes first so that the knob lies on top of it.
WEAK void DrawPositionBar(HWND hWnd) {
    DrawBarTrack(hWnd);
    DrawBarKnob(hWnd);
}
// The offset must be set before the redraw; HitTestButton reads the same value to find the knob.
WEAK void KnobToStart(HWND hWnd) {
    Knob_Offset = 0;
    DrawPositionBar(hWnd);
}
WEAK void KnobToEnd(HWND hWnd) {
    Knob_Offset = 152;
    DrawPositionBar(hWnd);
}

namespace {
// A rectangle with both ends inclusive, rows before columns, the reverse of HitTestButton's
// argument order.
struct Band {
    int16_t y0, y1, x0, x1;
};
// A button with slanted edges, built from up to four stacked bands; n says how many are in use.
struct PadButton {
    int16_t id;
    Band bands[4];
    int n;
};
// The bands step along the slant: the right edge of button 17 moves from 271 to 276, 280 and 284
// as y goes down.
const PadButton kPad[] = {
    {14, {{9, 14, 275, 328}, {15, 17, 278, 323}, {18, 21, 283, 319}, {22, 25, 288, 319}}, 4},
    {15, {{30, 68, 289, 313}}, 1},
    {16, {{73, 76, 288, 314}, {77, 80, 284, 318}, {81, 84, 279, 323}, {85, 89, 274, 327}}, 4},
    {17, {{17, 20, 264, 271}, {21, 23, 264, 276}, {24, 26, 264, 280}, {27, 47, 264, 284}}, 4},
    {18, {{17, 20, 332, 338}, {21, 24, 327, 338}, {25, 27, 322, 338}, {28, 47, 318, 338}}, 4},
    {19, {{52, 73, 264, 284}, {74, 76, 264, 279}, {77, 79, 264, 275}, {80, 82, 264, 271}}, 4},
    {20, {{52, 72, 318, 338}, {73, 75, 322, 338}, {76, 79, 327, 338}, {80, 83, 332, 338}}, 4},
};
bool In(int v, int a, int b) { return v >= a && v <= b; }
// Picks the id for one of four rows; a y in the gaps between them, such as 28 to 30, gives 0.
int16_t Column(int16_t y, int16_t a, int16_t b, int16_t c, int16_t d) {
    if (In(y, 9, 27)) return a;
    if (In(y, 31, 49)) return b;
    if (In(y, 53, 71)) return c;
    if (In(y, 75, 92)) return d;
    return 0;
}
}  // namespace

// Narrows by x to a group of buttons, then by y and, where needed, x again; 0 means no button. For
// (80, 40), x lies in 57 to 213, y in 36 to 54 and x in 71 to 90, so the result is 4.
WEAK int16_t HitTestButton(int16_t x, int16_t y) {
    if (In(x, 13, 47)) return In(y, 12, 29) ? 1 : In(y, 34, 67) ? 2 : In(y, 72, 89) ? 3 : 0;
    if (In(x, 57, 213)) {
        if (In(y, 36, 54)) return In(x, 71, 90) ? 4 : In(x, 107, 127) ? 5 : In(x, 144, 167) ? 6 : In(x, 179, 198) ? 7 : 0;
        // The knob's area travels with Knob_Offset: at 100 it covers x 157 to 162.
        if (In(y, 59, 67)) return In(x, 57 + Knob_Offset, 62 + Knob_Offset) ? 33 : 0;
        if (In(y, 71, 87)) return In(x, 63, 79) ? 8 : In(x, 89, 128) ? 9 : In(x, 140, 158) ? 10 : In(x, 168, 208) ? 11 : 0;
        return 0;
    }
    if (In(x, 224, 245)) return In(y, 41, 61) ? 12 : In(y, 67, 87) ? 13 : 0;
    if (In(x, 264, 338)) {
        for (const auto& b : kPad)
            for (int i = 0; i < b.n; ++i)
                if (In(y, b.bands[i].y0, b.bands[i].y1) && In(x, b.bands[i].x0, b.bands[i].x1)) return b.id;
        return 0;
    }
    if (In(x, 361, 378)) return Column(y, 22, 25, 28, 31);
    if (In(x, 385, 402)) return Column(y, 23, 26, 29, 21);
    if (In(x, 409, 426)) return Column(y, 24, 27, 30, 32);
    return 0;
}

// Draws nothing and returns the number of the face for the button's state. Most pressed faces are
// one below the raised one: id 2 gives 51 up and 50 down.
WEAK int16_t DrawButtonFace(HWND, int16_t id, bool down) {
    // Indexed by id - 1. The zeros for ids 5, 8 and 10 are not used, since those faces depend on
    // player state and return before the lookup.
    static const int16_t up_ids[33] = {12, 51, 25, 11, 0, 55, 23, 0, 59, 0, 61, 10, 21, 57, 3, 49, 17,
                                       19, 7,  15, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 215, 217, 0};
    // Keeps the index inside the table; the knob's id 33 also ends here with 0.
    if (id < 1 || id > 32) return 0;
    if (id == 5) return Repeat_On ? (down ? 72 : 73) : (down ? 70 : 71);
    if (id == 8) return Audio_Channel == 0 ? (down ? 66 : 67) : Audio_Channel == 1 ? (down ? 68 : 69) : (down ? 64 : 65);
    if (id == 10) return Mute_On ? (down ? 26 : 27) : (down ? 62 : 63);
    const int16_t up = up_ids[id - 1];
    // Ids 1, 4 and 12 break the one-below rule, so they must be handled before the last return.
    if (id == 1) return down ? 13 : 12;
    if (id == 4) return down ? 9 : 11;
    if (id == 12) return down ? 8 : 10;
    return down ? static_cast<int16_t>(up - 1) : up;
}

WEAK void LoadHintText(const char*) {}

// The refresh of the position bar every third tick while playing.
WEAK void TimerProcHint(HWND hWnd, UINT, UINT, DWORD) {
    static int tick = 0;
    // The count advances even when nothing plays, so the first refresh after playback starts can
    // come on the first, second or third tick.
    tick = (tick + 1) % 3;
    if (tick == 0 && (File_Loaded == 1 || Disc_Opened == 1) && Is_Playing == 1) UpdatePositionBar(hWnd);
}

WEAK BOOL AboutDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
WEAK BOOL SplashDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

namespace win {
// Returns at once as if OK had been pressed, so a caller does not wait in a modal loop.
WEAK int DialogBox(HINSTANCE, const char*, HWND, DLGPROC) { return IDOK; }
}  // namespace win

// Media.
WEAK int16_t CommandOpenFile(HWND) { return 0; }
// Leaves the player state untouched: a test that needs an open disc must set flags such as
// Disc_Opened itself.
WEAK LRESULT CommandOpenCDROM(HWND, UINT, WPARAM, LPARAM) { return 0; }
WEAK LRESULT CommandOpenCDROM20(HWND, UINT, WPARAM, LPARAM) { return 0; }
WEAK int16_t CheckCommandLine(HWND, const char*) { return 0; }
