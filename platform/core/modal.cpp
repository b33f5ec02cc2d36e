// The stack of modal boxes and the rule it sets for input.
#include "platform/core/modal.h"

#include <algorithm>
#include <vector>

#include "platform/backend.h"
#include "platform/core/messages.h"
#include "platform/core/windows_table.h"

namespace plat {
namespace {

std::vector<win::HWND>& boxes() {
    static std::vector<win::HWND> b;  // bottom first
    return b;
}

}  // namespace

ModalScope::ModalScope(win::HWND box) : box_(box) {
    // A press held by another window (a drag of the knob when a seek is refused) would keep the
    // mouse from the box: the holder is told, and the capture ends.
    const win::HWND holder = capture_window();
    boxes().push_back(box);
    if (holder && holder != box) {
        win::SendMessage(holder, win::WM_CANCELMODE, 0, 0);
        if (capture_window() == holder) win::ReleaseCapture();
    }
}

ModalScope::~ModalScope() {
    auto& b = boxes();
    auto it = std::find(b.rbegin(), b.rend(), box_);
    if (it != b.rend()) b.erase(std::next(it).base());
}

bool modal_box_up() { return !boxes().empty(); }

win::HWND top_modal_box() { return boxes().empty() ? 0 : boxes().back(); }

bool input_refused(win::HWND hwnd) {
    if (boxes().empty()) return false;
    const win::HWND top = boxes().back();
    return top == 0 || hwnd != top;
}

bool is_input_message(win::UINT msg) {
    return (msg >= win::WM_KEYDOWN && msg <= 0x0109) ||   // keys and the characters they type
           (msg >= win::WM_MOUSEMOVE && msg <= 0x020E) ||  // buttons, moves, wheels
           (msg >= 0x00A0 && msg <= 0x00AD);               // the same on a window's frame
}

void raise_modal_boxes() {
    auto& z = z_order();
    for (win::HWND box : boxes()) {
        if (!box || !find_window(box)) continue;
        z.erase(std::remove(z.begin(), z.end(), box), z.end());
        z.insert(z.begin(), box);
        if (has_backend()) backend().window_raised(box);
    }
}

void reset_modal() { boxes().clear(); }

}  // namespace plat
