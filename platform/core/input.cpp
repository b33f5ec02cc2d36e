// Input from the backend, turned into the messages a Windows program expects.
#include <algorithm>
#include <cstdint>

#include "platform/backend.h"
#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"

namespace plat {
namespace {

struct Buttons {
    bool left = false, right = false, middle = false;
    win::HWND moved_over = 0;  // the window the pointer last moved in
};
Buttons& buttons() {
    static Buttons b;
    return b;
}

win::WPARAM key_state_word(bool shift, bool ctrl) {
    win::WPARAM mk = 0;
    if (buttons().left) mk |= win::MK_LBUTTON;
    if (buttons().right) mk |= win::MK_RBUTTON;
    if (buttons().middle) mk |= win::MK_MBUTTON;
    if (shift) mk |= win::MK_SHIFT;
    if (ctrl) mk |= win::MK_CONTROL;
    return mk;
}

// The character a key types, as TranslateMessage gives it.
int translated_char(const KeyInput& key) {
    if (key.ctrl && !key.alt) {
        int c = key.ch ? key.ch : key.vk;
        if (c >= 'a' && c <= 'z') return c - 'a' + 1;
        if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    }
    switch (key.vk) {
        case win::VK_RETURN: return 13;
        case win::VK_TAB: return 9;
        case win::VK_ESCAPE: return 27;
        case win::VK_BACK: return 8;
        default: break;
    }
    if (key.ch > 0 && key.ch < 256) return key.ch;
    return 0;
}

}  // namespace

void input_key(win::HWND hwnd, const KeyInput& key) {
    if (!find_window(hwnd)) return;
    const int ch = translated_char(key);
    const win::LPARAM lp = 1 | (static_cast<win::LPARAM>(ch & 0xFF) << 16);
    post_message(hwnd, key.alt ? win::WM_SYSKEYDOWN : win::WM_KEYDOWN, static_cast<win::WPARAM>(key.vk), lp);
}

void input_mouse(win::HWND hwnd, MouseKind kind, int client_x, int client_y, bool shift, bool ctrl) {
    Window* src = find_window(hwnd);
    if (!src) return;
    auto& b = buttons();
    // A press while the button is still down means its release was lost on the way (the pointer
    // left for another window, a grab ended): the window that holds the press gets it first, so
    // no press stays pending and a captured window never drags without the button held.
    bool lost_release = false;
    if (kind == MouseKind::left_down && b.left) {
        b.left = false;
        lost_release = true;
        if (win::HWND cap = capture_window()) {
            if (Window* c = find_window(cap)) {
                win::RECT s = client_screen_rect(*src), d = client_screen_rect(*c);
                post_message(cap, win::WM_LBUTTONUP, key_state_word(shift, ctrl),
                             win::MAKELPARAM(client_x + s.left - d.left, client_y + s.top - d.top));
            }
        }
    }
    switch (kind) {
        case MouseKind::left_down: b.left = true; break;
        case MouseKind::left_up: b.left = false; break;
        case MouseKind::right_down: b.right = true; break;
        case MouseKind::right_up: b.right = false; break;
        case MouseKind::middle_down: b.middle = true; break;
        case MouseKind::middle_up: b.middle = false; break;
        default: break;
    }
    // A captured mouse reports to the capturing window, in its client coordinates.
    win::HWND target = hwnd;
    int x = client_x, y = client_y;
    // After a lost release the capture ends with it: this press belongs to the window it is in.
    if (win::HWND cap = capture_window(); cap && cap != hwnd && kind != MouseKind::caption_double_click && !lost_release) {
        if (Window* c = find_window(cap)) {
            win::RECT s = client_screen_rect(*src), d = client_screen_rect(*c);
            x = client_x + s.left - d.left;
            y = client_y + s.top - d.top;
            target = cap;
        }
    }
    win::UINT msg = win::WM_MOUSEMOVE;
    switch (kind) {
        case MouseKind::move: msg = win::WM_MOUSEMOVE; break;
        case MouseKind::left_down: msg = win::WM_LBUTTONDOWN; break;
        case MouseKind::left_up: msg = win::WM_LBUTTONUP; break;
        case MouseKind::right_down: msg = win::WM_RBUTTONDOWN; break;
        case MouseKind::right_up: msg = win::WM_RBUTTONUP; break;
        case MouseKind::middle_down: msg = win::WM_MBUTTONDOWN; break;
        case MouseKind::middle_up: msg = win::WM_MBUTTONUP; break;
        case MouseKind::caption_double_click: msg = win::WM_NCLBUTTONDBLCLK; break;
    }
    // The hand a window shows over a place that a click selects stays with that window: the
    // pointer that moves on into another one gets the arrow back.
    if (kind == MouseKind::move) {
        if (b.moved_over != target && win::GetCursor() == (win::IDC_HAND & 0xFFFF))
            win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
        b.moved_over = target;
    }
    post_message(target, msg, key_state_word(shift, ctrl), win::MAKELPARAM(x, y));
}

void input_wheel(win::HWND hwnd, int client_x, int client_y, int notches) {
    if (!notches || !find_window(hwnd)) return;
    const int turn = std::clamp(notches * win::WHEEL_DELTA, -32768, 32767);
    post_message(hwnd, win::WM_MOUSEWHEEL, static_cast<win::WPARAM>(static_cast<std::uint16_t>(turn)),
                 win::MAKELPARAM(client_x, client_y));
}

void input_close(win::HWND hwnd) {
    if (!find_window(hwnd)) return;
    // A window behind a modal box is not closed from the outside; the box comes to the front.
    if (input_refused(hwnd)) {
        raise_modal_boxes();
        return;
    }
    post_message(hwnd, win::WM_CLOSE, 0, 0);
}
void input_moved(win::HWND hwnd, int x, int y) { window_moved_by_user(hwnd, x, y); }
void input_resized(win::HWND hwnd, int w, int h) { window_resized_by_user(hwnd, w, h); }
void input_show_state(win::HWND hwnd, ShowState state) { window_show_state_by_user(hwnd, state); }
void input_activated(win::HWND hwnd) { window_activated_by_user(hwnd); }

void reset_input() { buttons() = Buttons{}; }

}  // namespace plat

namespace win {

int16_t GetKeyState(int nVirtKey) {
    return plat::backend().key_down(nVirtKey) ? static_cast<int16_t>(-128) : 0;
}

}  // namespace win
