// The press-and-release protocol of the panel's buttons and the drags of the panel and the knob,
// shared by the panel's two window procedures. A button runs its command from the command table
// in the mode of the moment; under playback control the panel drag does not keep Panel_Dragging.
#include "state/state.h"
#include "commands/commands.h"
#include "panel/panel.h"

using namespace win;

namespace {

int16_t ClientX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(static_cast<std::uint32_t>(lParam))); }
int16_t ClientY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(static_cast<std::uint32_t>(lParam))); }

// The plain procedure keeps Panel_Dragging for a press off the buttons; under playback control
// the drag needs only the left button.
bool TracksDragging() { return PBC_Active != 1; }

bool HasFace(int16_t id) { return id >= BTN_EJECT && id <= BTN_FULL; }

// The position bar's track, where the knob runs.
bool OnPositionBar(int x, int y) { return x >= 57 && x <= 213 && y >= 59 && y <= 67; }

std::uint8_t FlagsOf(int16_t id) {
    const CommandRow* row = FindCommand(static_cast<CommandId>(id));
    return row ? row->flags : 0;
}

}  // namespace

void PanelMouseMove(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    if (!(wParam & MK_LBUTTON)) return;
    if (Pressed_Button == 0 && (!TracksDragging() || Panel_Dragging != 0)) {
        // The press point stays under the mouse; the panel comes to the top.
        Mouse_X = ClientX(lParam);
        Mouse_Y = ClientY(lParam);
        GetWindowRect(hWnd, &Panel_Rect);
        SetWindowPos(hWnd, 0, Panel_Rect.left + Mouse_X - Press_X, Panel_Rect.top + Mouse_Y - Press_Y, 442, 100,
                     SWP_SHOWWINDOW);
    } else if (Pressed_Button == BTN_KNOB && (File_Loaded == 1 || Disc_Opened == 1)) {
        Mouse_X = ClientX(lParam);
        Mouse_Y = ClientY(lParam);
        DragKnob(hWnd, Mouse_X, Mouse_Y);
        SeekFromKnob(hWnd);
        ShowTimeAfterSeek(hWnd);
    }
}

void PanelButtonDown(HWND hWnd, LPARAM lParam) {
    SetCapture(hWnd);
    Pressed_Button = 0;
    if (TracksDragging()) Panel_Dragging = 1;
    Press_X = Release_X = ClientX(lParam);
    Press_Y = Release_Y = ClientY(lParam);
    Pressed_Button = HitTestButton(Press_X, Press_Y);
    if (Pressed_Button == 0 && OnPositionBar(Press_X, Press_Y) && (File_Loaded == 1 || Disc_Opened == 1)) {
        // A press on the bar away from the knob takes the knob there and seeks, as a drag to
        // that point does; holding on, the user drags it from there.
        Pressed_Button = BTN_KNOB;
        Press_X = -1;  // the knob's last x: anything but this point, so it moves
        DragKnob(hWnd, ClientX(lParam), ClientY(lParam));
        SeekFromKnob(hWnd);
        ShowTimeAfterSeek(hWnd);
        return;
    }
    if (HasFace(Pressed_Button)) {
        Button_Bitmap = DrawButtonFace(hWnd, Pressed_Button, true);
        // The volume buttons act at the press (and repeat while held).
        if (FlagsOf(Pressed_Button) & CMD_AT_PRESS) {
            CommandCall call;
            call.hWnd = hWnd;
            call.message = WM_LBUTTONDOWN;
            call.lParam = lParam;
            RunButtonCommand(static_cast<CommandId>(Pressed_Button), call);
        }
    }
}

void PanelButtonUp(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool track_dragging = TracksDragging();
    ReleaseCapture();
    Release_X = ClientX(lParam);
    Release_Y = ClientY(lParam);
    if (track_dragging) Panel_Dragging = 0;
    const int16_t id = Pressed_Button;
    if (HasFace(id)) {
        CommandCall call;
        call.hWnd = hWnd;
        call.message = message;
        call.wParam = wParam;
        call.lParam = lParam;
        call.keys = wParam;
        const std::uint8_t flags = FlagsOf(id);
        const bool same = HitTestButton(Release_X, Release_Y) == id;
        if (flags & CMD_FACE_AFTER) {
            // Repeat, Audio Channel and Mute act first, so their up face shows the new setting.
            if (same) RunButtonCommand(static_cast<CommandId>(id), call);
            Button_Bitmap = DrawButtonFace(hWnd, id, false);
        } else {
            Button_Bitmap = DrawButtonFace(hWnd, id, false);
            if (same && !(flags & CMD_AT_PRESS)) RunButtonCommand(static_cast<CommandId>(id), call);
        }
    }
    Pressed_Button = 0;
}

void MouseWheelInput(WPARAM wParam) {
    const int turn = static_cast<int16_t>(wParam);
    // Small turns (touchpads) add up to notches.
    static int pending = 0;
    pending += turn;
    while (pending >= WHEEL_DELTA) {
        pending -= WHEEL_DELTA;
        RunCommand(BTN_VOLUME_UP);
    }
    while (pending <= -WHEEL_DELTA) {
        pending += WHEEL_DELTA;
        RunCommand(BTN_VOLUME_DOWN);
    }
}
