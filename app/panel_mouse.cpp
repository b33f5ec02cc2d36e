/*
 * Follows one mouse press on the panel from button down through the moves to button up. The press
 * stores its point and the hit-test result in Pressed_Button, which decides the rest: 0 drags the
 * whole panel, 1 to 32 are buttons with a face to draw, and 33 drags the knob and seeks at each
 * move.
 */
#include "app/panel_mouse.h"

#include "app/state.h"
#include "panel/panel.h"

using namespace win;

namespace {
// The cast keeps the sign: with the mouse captured, a point left of the panel arrives as 0xFFFB
// and must read as -5.
int16_t ClientX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<std::uint32_t>(lParam))); }
int16_t ClientY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(static_cast<std::uint32_t>(lParam))); }
}  // namespace

void PanelMouseMove(HWND hWnd, WPARAM wParam, LPARAM lParam, bool track_dragging) {
    if (!(wParam & MK_LBUTTON)) return;
    if (Pressed_Button == 0 && (!track_dragging || Panel_Dragging != 0)) {
        // The press point stays under the mouse; the panel comes to the top.
        Mouse_X = ClientX(lParam);
        Mouse_Y = ClientY(lParam);
        GetWindowRect(hWnd, &Panel_Rect);
        // Pressed at x 20 and now at x 25, a panel whose left edge is 100 moves to 105.
        SetWindowPos(hWnd, 0, Panel_Rect.left + Mouse_X - Press_X, Panel_Rect.top + Mouse_Y - Press_Y, 442, 100,
                     SWP_SHOWWINDOW);
    } else if (Pressed_Button == 33 && (File_Loaded == 1 || Disc_Opened == 1)) {
        Mouse_X = ClientX(lParam);
        Mouse_Y = ClientY(lParam);
        DragKnob(hWnd, Mouse_X, Mouse_Y);
        SeekFromKnob(hWnd);
    }
}

void PanelButtonDown(HWND hWnd, LPARAM lParam, bool track_dragging) {
    // Capture brings the release here even when the mouse has left the panel.
    SetCapture(hWnd);
    Pressed_Button = 0;
    if (track_dragging) Panel_Dragging = 1;
    Press_X = Release_X = ClientX(lParam);
    Press_Y = Release_Y = ClientY(lParam);
    Pressed_Button = HitTestButton(Press_X, Press_Y);
    if (Pressed_Button >= 1 && Pressed_Button <= 32) {
        Button_Bitmap = DrawButtonFace(hWnd, Pressed_Button, true);
        // The volume buttons act at the press (and repeat while held).
        if (Pressed_Button == 9) CommandVolumeDown(hWnd);
        if (Pressed_Button == 11) CommandVolumeUp(hWnd);
    }
}

void PanelButtonUp(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool track_dragging, ButtonCommandFn run) {
    ReleaseCapture();
    Release_X = ClientX(lParam);
    Release_Y = ClientY(lParam);
    if (track_dragging) Panel_Dragging = 0;
    const int16_t id = Pressed_Button;
    if (id >= 1 && id <= 32) {
        // Repeat, Audio Channel and Mute act first, so their up face shows the new setting.
        const bool state_face = id == 5 || id == 8 || id == 10;
        // Sliding off before the release cancels the command, but the face still comes up.
        const bool same = HitTestButton(Release_X, Release_Y) == id;
        if (state_face) {
            if (same) run(hWnd, id, message, wParam, lParam);
            Button_Bitmap = DrawButtonFace(hWnd, id, false);
        } else {
            Button_Bitmap = DrawButtonFace(hWnd, id, false);
            if (same && id != 9 && id != 11) run(hWnd, id, message, wParam, lParam);
        }
    }
    // Cleared last, so a move handled while the command runs is not taken for a panel drag.
    Pressed_Button = 0;
}
