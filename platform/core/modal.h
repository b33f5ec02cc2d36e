// Modal boxes (message boxes, dialogs, the file chooser) and the program's other windows: while a
// box is up, input meant for any other window is dropped, the box stays above them, and timers,
// notifications and paints go on as before. Player thread only.
#pragma once

#include "platform/win.h"

namespace plat {

// A box is up for the lifetime of the scope. `box` is the box's own window, which alone takes
// input; 0 for a box that has no window of ours (a scripted answer, the file chooser): then no
// window does. Opening a box ends a mouse capture held by another window (WM_CANCELMODE first).
class ModalScope {
public:
    explicit ModalScope(win::HWND box);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    win::HWND box_;
};

bool modal_box_up();
// The top box's window (0 when none is up or the top box has no window).
win::HWND top_modal_box();
// Whether input for `hwnd` is dropped now: a box is up and `hwnd` is not the top box.
bool input_refused(win::HWND hwnd);
// Keyboard, mouse and non-client mouse messages.
bool is_input_message(win::UINT msg);
// Puts the boxes back above every other window (after one was raised); the top box gets the
// keyboard.
void raise_modal_boxes();

void reset_modal();

}  // namespace plat
