// Window classes and windows: creation, geometry, show states, z-order, activation, capture.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"
#include "platform/overlay.h"
#include "platform/text.h"

namespace plat {
namespace {

// Keeps the program's window classes and windows in one set of tables and answers the Win32 window
// calls from them, with a backend doing the real display. Calls from the program and reports from
// the backend meet in apply_position, which asks the window procedure, stores the rectangle, fits
// the framebuffer, tells the backend and then sends WM_SIZE. SendMessage runs the procedure at
// once, and a procedure may destroy its own window, so a Window pointer held across a message has
// to be looked up again by handle. The show state lives apart from the style bits, and the client
// size is the framebuffer's size.
struct Tables {
    std::map<std::string, std::unique_ptr<WindowClass>> classes;  // by lower-case name
    std::map<win::HWND, std::unique_ptr<Window>> windows;
    std::vector<win::HWND> z;  // top first
    win::HWND next_handle = 0x10;
    win::HWND active = 0;
    win::HWND focus = 0;
    win::HWND capture = 0;
};

// Built on first use. reset_windows assigns into this same object, so a reference taken here stays
// valid, though not the pointers and iterators into its contents.
Tables& tables() {
    static Tables t;
    return t;
}

// The counter moves on after each handle, so the handle of a destroyed window stays unknown until
// the counter comes round again. Values below 0x10 are skipped, which keeps 0 free to mean "no
// window"; 0 also comes back when 65536 tries find nothing free.
win::HWND new_handle() {
    auto& t = tables();
    for (int tries = 0; tries < 0x10000; ++tries) {
        win::HWND h = t.next_handle++;
        if (t.next_handle < 0x10) t.next_handle = 0x10;
        if (h >= 0x10 && !t.windows.count(h)) return h;
    }
    return 0;
}

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536.
int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// GetClientRect reads the framebuffer's size, so resize_framebuffer must run first or the
// procedure is told the old size.
void send_size(Window& w, win::WPARAM kind) {
    win::RECT rc;
    win::GetClientRect(w.hwnd, &rc);
    win::SendMessage(w.hwnd, win::WM_SIZE, kind, win::MAKELPARAM(rc.right, rc.bottom));
}

// Moves and sizes a window after its procedure has seen WM_WINDOWPOSCHANGING.
void apply_position(Window& w, win::WINDOWPOS wp, bool tell_backend) {
    // The procedure gets the address of this function's own copy and may change position, size or
    // flags; everything below uses what it left there.
    win::SendMessage(w.hwnd, win::WM_WINDOWPOSCHANGING, 0, reinterpret_cast<win::LPARAM>(&wp));
    // The message may have destroyed the window, and then w refers to freed memory. Only the
    // handle tells.
    Window* still = find_window(w.hwnd);
    if (!still) return;
    const int old_w = w.rect.right - w.rect.left, old_h = w.rect.bottom - w.rect.top;
    if (!(wp.flags & win::SWP_NOMOVE) || !(wp.flags & win::SWP_NOSIZE)) {
        const int nx = (wp.flags & win::SWP_NOMOVE) ? w.rect.left : wp.x;
        const int ny = (wp.flags & win::SWP_NOMOVE) ? w.rect.top : wp.y;
        const int ncx = (wp.flags & win::SWP_NOSIZE) ? old_w : std::max<int>(0, wp.cx);
        const int ncy = (wp.flags & win::SWP_NOSIZE) ? old_h : std::max<int>(0, wp.cy);
        // Each edge is clamped by itself, so a window near the limit shrinks: x 32000 with width
        // 1000 gives 32000 to 32767, a width of 767.
        w.rect = {clamp16(nx), clamp16(ny), clamp16(nx + ncx), clamp16(ny + ncy)};
    }
    // Showing changes a hidden window only, so a maximised or minimised one keeps its state. With
    // both flags set, hiding wins because it comes second.
    if (wp.flags & win::SWP_SHOWWINDOW && w.show == ShowState::hidden) w.show = ShowState::normal;
    if (wp.flags & win::SWP_HIDEWINDOW) w.show = ShowState::hidden;
    // Compared after clamping, on the outer size; a pure move sends no WM_SIZE.
    const bool resized = (w.rect.right - w.rect.left) != old_w || (w.rect.bottom - w.rect.top) != old_h;
    resize_framebuffer(w);
    if (!(wp.flags & win::SWP_NOZORDER)) {
        auto& z = tables().z;
        // Taken out before it is put in front, so a handle stands in the list once.
        z.erase(std::remove(z.begin(), z.end(), w.hwnd), z.end());
        z.insert(z.begin(), w.hwnd);
        if (tell_backend) backend().window_raised(w.hwnd);
        // A window refused input by a modal box must not end up covering it, so the boxes are
        // raised again after it.
        if (input_refused(w.hwnd)) raise_modal_boxes();
    }
    // False when the backend itself reported the change, which would otherwise be sent back to it.
    if (tell_backend) notify_backend_changed(w);
    if (resized) {
        send_size(w, w.show == ShowState::maximized ? win::SIZE_MAXIMIZED : win::SIZE_RESTORED);
        win::InvalidateRect(w.hwnd, nullptr, win::TRUE);
    }
}

// Goes through apply_position so that the procedure can adjust the rectangle first. The z-order is
// left alone.
void set_rect_through_proc(Window& w, const win::RECT& r, win::UINT extra_flags, bool tell_backend) {
    win::WINDOWPOS wp;
    wp.hwnd = w.hwnd;
    wp.x = r.left;
    wp.y = r.top;
    wp.cx = static_cast<int16_t>(r.right - r.left);
    wp.cy = static_cast<int16_t>(r.bottom - r.top);
    wp.flags = win::SWP_NOZORDER | extra_flags;
    apply_position(w, wp, tell_backend);
}

void activate(win::HWND hwnd) {
    auto& t = tables();
    // While a modal box is up it keeps the activation: a window behind it gives it back.
    if (hwnd && input_refused(hwnd) && top_modal_box() && find_window(top_modal_box())) {
        hwnd = top_modal_box();
        raise_modal_boxes();
    }
    // Activating the active window again sends no messages. The test comes after the switch to the
    // modal box, so a click behind an active box ends here.
    if (t.active == hwnd) return;
    win::HWND old = t.active;
    // Both are stored before any message goes out, so a handler that asks for the active window,
    // or activates another, starts from the new state.
    t.active = hwnd;
    t.focus = hwnd;
    // The old window may be gone already. If this message destroys the new one, the next
    // SendMessage finds no window and returns 0.
    if (old && find_window(old)) win::SendMessage(old, win::WM_ACTIVATE, win::WA_INACTIVE, hwnd);
    if (hwnd) win::SendMessage(hwnd, win::WM_ACTIVATE, win::WA_ACTIVE, old);
}

}  // namespace

Frame frame_for_style(win::DWORD style) {
    Frame f;
    const FrameMetrics m = backend().frame_metrics();
    // WS_CAPTION is made of two bits, one of them WS_DLGFRAME, so the whole mask is compared; a
    // dialog frame alone gives a border without a caption.
    const bool caption = (style & win::WS_CAPTION) == win::WS_CAPTION;
    if ((style & win::WS_THICKFRAME) || caption || (style & win::WS_DLGFRAME)) {
        f.left = f.right = m.cx_frame;
        f.top = f.bottom = m.cy_frame;
    }
    // The caption's own lower border overlaps the frame by one pixel.
    if (caption) f.top += m.cy_caption - 1;
    return f;
}

// The table owns the window. The pointer stays good while other windows come and go, until this
// one is destroyed or the tables are reset. Null for 0 or an unknown handle.
Window* find_window(win::HWND hwnd) {
    auto& w = tables().windows;
    auto it = w.find(hwnd);
    return it == w.end() ? nullptr : it->second.get();
}

std::vector<win::HWND>& z_order() { return tables().z; }

// The outer rectangle less its frame. One smaller than its frame gives an empty client area, not a
// negative one: 0 to 6 with borders of 4 would be 4 to 2, and becomes 4 to 4.
win::RECT client_screen_rect(const Window& w) {
    Frame f = frame_for_style(w.style);
    win::RECT r{static_cast<int16_t>(w.rect.left + f.left), static_cast<int16_t>(w.rect.top + f.top),
                static_cast<int16_t>(w.rect.right - f.right),
                static_cast<int16_t>(w.rect.bottom - f.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

WindowView view_of(const Window& w) {
    WindowView v;
    v.hwnd = w.hwnd;
    v.title = w.title;
    v.style = w.style;
    v.owner = w.owner;
    v.client_on_screen = client_screen_rect(w);
    v.show = w.show;
    v.decorated = (w.style & win::WS_CAPTION) == win::WS_CAPTION;
    const bool covers = w.rect.left <= 0 && w.rect.top <= 0 &&
                        w.rect.right >= backend().screen_width() &&
                        w.rect.bottom >= backend().screen_height();
    // Full screen means a popup without a caption that is maximised or covers the whole screen,
    // and is not hidden.
    v.full_screen = !v.decorated && (w.style & win::WS_POPUP) &&
                    (w.show == ShowState::maximized || covers) && w.show != ShowState::hidden;
    return v;
}

void notify_backend_changed(Window& w) { backend().window_changed(view_of(w)); }

// The pixels survive when the client size is unchanged, as in a move; a new size clears them to 0.
void resize_framebuffer(Window& w) {
    win::RECT c = client_screen_rect(w);
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    if (cw != w.fb.width || ch != w.fb.height) w.fb.resize(cw, ch);
}

// A window of a new size is invalidated and erased whole: the old pixels are let go before the
// new ones are had, so a full-screen window never holds two framebuffers at once.
void Framebuffer::resize(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    // Swapping with an empty vector gives the memory back at once; clear() would keep the
    // capacity.
    std::vector<std::uint32_t>().swap(pixels);
    // Widened before the multiplication, so the product is not computed in int.
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
}

// Only sets a flag: however often a window is marked, present_dirty_windows shows it once per
// pass.
void mark_dirty(win::HWND hwnd) {
    if (Window* w = find_window(hwnd)) w->dirty = true;
}

void present_dirty_windows() {
    for (auto& [h, w] : tables().windows) {
        if (w->dirty) {
            // Cleared before the work, so a mark made while presenting is kept for a later pass. A
            // hidden window loses its mark without being presented. No window may be destroyed
            // during this loop, as that would break the iteration.
            w->dirty = false;
            bring_picture_to_framebuffer(*w);
            if (w->show != ShowState::hidden) present_with_overlay(h, w->fb);
        }
    }
}

void forget_picture_source(PictureSource* source) {
    for (auto& [h, w] : tables().windows) {
        if (w->picture != source) continue;
        // Must come while the window still points at the source. Afterwards no window in the table
        // refers to it.
        bring_picture_to_framebuffer(*w);
        w->picture = nullptr;
    }
}

// Windows get no WM_DESTROY here, only the backend is told. Handles start at 0x10 again, so one
// kept from before may name a new window.
void reset_windows() {
    auto& t = tables();
    for (auto& [h, w] : t.windows)
        if (has_backend()) backend().window_destroyed(h);
    t = Tables{};
}

win::HWND capture_window() { return tables().capture; }
void window_moved_by_user(win::HWND hwnd, int client_x, int client_y) {
    Window* w = find_window(hwnd);
    // Only a normal window takes a position from the user; in the other states the rectangle is
    // not the one being dragged.
    if (!w || w->show != ShowState::normal) return;
    Frame f = frame_for_style(w->style);
    win::RECT r = w->rect;
    const int cx = r.right - r.left, cy = r.bottom - r.top;
    // The backend reports the client corner, the table holds the outer one: with borders of 4 and
    // a top of 23, a client at (100, 100) puts the window at (96, 77). Width and height are
    // carried over.
    r.left = clamp16(client_x - f.left);
    r.top = clamp16(client_y - f.top);
    r.right = clamp16(r.left + cx);
    r.bottom = clamp16(r.top + cy);
    set_rect_through_proc(*w, r, 0, false);
    // The procedure may have moved it elsewhere (the video window keeps a 4-pixel grid).
    if (Window* after = find_window(hwnd)) {
        win::RECT c = client_screen_rect(*after);
        if (c.left != client_x || c.top != client_y) notify_backend_changed(*after);
    }
}

void window_resized_by_user(win::HWND hwnd, int client_w, int client_h) {
    Window* w = find_window(hwnd);
    if (!w) return;
    Frame f = frame_for_style(w->style);
    win::RECT r = w->rect;
    // Adds the frame to the client size: 640 by 480 with borders of 4 and a top of 23 makes 648 by
    // 507 outside.
    r.right = clamp16(r.left + client_w + f.left + f.right);
    r.bottom = clamp16(r.top + client_h + f.top + f.bottom);
    // Outside the normal state the procedure is not asked and restore_rect is left alone, so
    // restoring still finds the earlier rectangle.
    if (w->show != ShowState::normal) {
        // A maximised or full-screen window takes what the window manager gives it.
        w->rect = r;
        resize_framebuffer(*w);
        send_size(*w, w->show == ShowState::maximized ? win::SIZE_MAXIMIZED : win::SIZE_RESTORED);
        win::InvalidateRect(hwnd, nullptr, win::TRUE);
        return;
    }
    set_rect_through_proc(*w, r, 0, false);
    if (Window* after = find_window(hwnd)) {
        // The procedure may have chosen another size, or clamping may have cut it; the backend is
        // then told the size that really holds.
        if (after->fb.width != client_w || after->fb.height != client_h) notify_backend_changed(*after);
    }
}

void window_show_state_by_user(win::HWND hwnd, ShowState s) {
    Window* w = find_window(hwnd);
    if (!w || w->show == s) return;
    // Saved on leaving the normal state only, so going from maximised to minimised keeps the
    // original rectangle.
    if (w->show == ShowState::normal) w->restore_rect = w->rect;
    w->show = s;
    // Minimising leaves the rectangle and framebuffer as they are, so this message carries the old
    // client size. A change to maximised sends nothing here; window_resized_by_user sends
    // SIZE_MAXIMIZED for a window in that state.
    if (s == ShowState::minimized) send_size(*w, win::SIZE_MINIMIZED);
    else if (s == ShowState::normal) {
        w->rect = w->restore_rect;
        resize_framebuffer(*w);
        send_size(*w, win::SIZE_RESTORED);
        win::InvalidateRect(hwnd, nullptr, win::TRUE);
    }
}

void window_activated_by_user(win::HWND hwnd) {
    // activate stores whatever handle it is given, so an unknown one is stopped here.
    if (find_window(hwnd)) activate(hwnd);
}

}  // namespace plat

namespace win {
using plat::find_window;
using plat::tables;

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // Names are matched without regard to case: "Player" and "PLAYER" are one class, and the
    // second registration returns 0.
    auto key = plat::lower(wc->lpszClassName);
    auto& classes = tables().classes;
    if (classes.count(key)) return 0;
    auto c = std::make_unique<plat::WindowClass>();
    c->wc = *wc;
    c->name = wc->lpszClassName;
    // The caller's string may not outlive the call, so the stored class points at its own copy of
    // the name.
    c->wc.lpszClassName = c->name.c_str();
    classes[key] = std::move(c);
    // Classes are not removed one by one, so the count serves as a new number: the first gets 1,
    // the second 2.
    return static_cast<ATOM>(classes.size());
}

HWND CreateWindow(const char* class_name, const char* window_name, DWORD style, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                  void* lpParam) {
    auto& t = tables();
    auto it = t.classes.find(plat::lower(class_name));
    if (it == t.classes.end()) return 0;
    HWND h = plat::new_handle();
    if (!h) return 0;
    auto w = std::make_unique<plat::Window>();
    w->hwnd = h;
    w->cls = it->second.get();
    w->proc = w->cls->wc.lpfnWndProc;
    w->title = window_name ? window_name : "";
    // These bits are kept in show instead; GetWindowLong puts them back when asked.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->owner = find_window(hWndParent) ? hWndParent : 0;
    if (x == CW_USEDEFAULT) x = 0;
    if (y == CW_USEDEFAULT) y = 0;
    if (nWidth == CW_USEDEFAULT) nWidth = 320;
    if (nHeight == CW_USEDEFAULT) nHeight = 240;
    w->rect = {plat::clamp16(x), plat::clamp16(y), plat::clamp16(x + std::max(0, nWidth)),
               plat::clamp16(y + std::max(0, nHeight))};
    w->restore_rect = w->rect;
    // The reference is to the heap object, which stays where it is when the unique_ptr moves into
    // the table.
    plat::Window& ref = *w;
    // The window must be in the table before WM_CREATE, since SendMessage finds its procedure by
    // handle.
    t.windows[h] = std::move(w);
    t.z.insert(t.z.begin(), h);
    plat::resize_framebuffer(ref);
    plat::backend().window_created(plat::view_of(ref));

    CREATESTRUCT cs;
    cs.lpCreateParams = lpParam;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.x = plat::clamp16(x);
    cs.y = plat::clamp16(y);
    cs.cx = plat::clamp16(nWidth);
    cs.cy = plat::clamp16(nHeight);
    // The procedure sees the style as the caller gave it, show bits included. The structure lives
    // on this stack frame, so its address is good only during WM_CREATE.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    // A procedure refuses creation with -1; the window then goes through the full DestroyWindow,
    // WM_DESTROY included.
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return 0;
    }
    // The procedure may also have destroyed the window itself while returning something else.
    if (!find_window(h)) return 0;
    // Showing waits until WM_CREATE has succeeded. WS_MAXIMIZE counts only together with
    // WS_VISIBLE.
    if (style & WS_VISIBLE) ShowWindow(h, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return h;
}

BOOL DestroyWindow(HWND hWnd) {
    plat::Window* w = find_window(hWnd);
    // A handler of WM_DESTROY may call DestroyWindow again; the flag ends that second call with
    // FALSE.
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Sent while the window is still in the table, so the handler can use its handle.
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    plat::kill_timers_of(hWnd);
    auto& t = tables();
    t.z.erase(std::remove(t.z.begin(), t.z.end(), hWnd), t.z.end());
    if (t.capture == hWnd) ReleaseCapture();
    if (t.focus == hWnd) t.focus = 0;
    plat::backend().window_destroyed(hWnd);
    // Frees the window; w must not be used from here on.
    t.windows.erase(hWnd);
    if (t.active == hWnd) {
        t.active = 0;
        // The topmost window that is not hidden takes over, a minimised one included. The loop
        // must stop after activate, whose messages can change the z-order and invalidate the
        // iterator.
        for (HWND h : t.z) {
            plat::Window* o = find_window(h);
            if (o && o->show != plat::ShowState::hidden) {
                plat::activate(h);
                break;
            }
        }
    }
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return find_window(hWnd) ? TRUE : FALSE; }

LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    plat::Window* w = find_window(hWnd);
    if (!w) return 0;
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(hWnd);
            return 0;
        case WM_PAINT: {
            // Nothing is drawn, but the pair is still needed: in Win32 it is BeginPaint that marks
            // the area valid and ends the requests to paint.
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            if (w->cls && w->cls->wc.hbrBackground) {
                RECT rc;
                GetClientRect(hWnd, &rc);
                FillRect(static_cast<HDC>(wParam), &rc, w->cls->wc.hbrBackground);
            }
            // Reports the background as dealt with even when the class has no brush.
            return 1;
        }
        // Leaves the defaults that ShowWindow put into the structure.
        case WM_GETMINMAXINFO:
            return 0;
        case WM_NCLBUTTONDBLCLK:
            if (w->style & WS_MAXIMIZEBOX)
                ShowWindow(hWnd, w->show == plat::ShowState::maximized ? SW_RESTORE : SW_SHOWMAXIMIZED);
            return 0;
        default:
            (void)lParam;
            return 0;
    }
}

// A direct call, not a queued one: when it returns, the procedure has finished. An unknown handle
// gives 0, so a message to a window just destroyed does nothing.
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    plat::Window* w = find_window(hWnd);
    if (!w || !w->proc) return 0;
    return w->proc(hWnd, msg, wParam, lParam);
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    plat::Window* w = find_window(hWnd);
    if (!w) return FALSE;
    // The return value is the earlier visibility; a minimised window counts as visible.
    const BOOL was_visible = w->show != plat::ShowState::hidden;
    const auto before = w->show;
    switch (nCmdShow) {
        case SW_HIDE:
            w->show = plat::ShowState::hidden;
            plat::notify_backend_changed(*w);
            return was_visible;
        case SW_SHOWMAXIMIZED: {
            // Not saved again when already maximised, or the maximised rectangle would replace the
            // one to go back to.
            if (w->show == plat::ShowState::normal || w->show == plat::ShowState::hidden)
                w->restore_rect = w->rect;
            const plat::Frame f = plat::frame_for_style(w->style);
            MINMAXINFO mmi;
            const int sw = plat::backend().screen_width(), sh = plat::backend().screen_height();
            // By default the frame lies just off the screen; a procedure may ask otherwise.
            mmi.ptMaxSize = {plat::clamp16(sw + 2 * f.left), plat::clamp16(sh + 2 * f.bottom)};
            mmi.ptMaxPosition = {plat::clamp16(-f.left), plat::clamp16(-f.bottom)};
            mmi.ptMaxTrackSize = mmi.ptMaxSize;
            SendMessage(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            if (!(w = find_window(hWnd))) return FALSE;
            // Set before the move, because apply_position picks SIZE_MAXIMIZED or SIZE_RESTORED
            // from it.
            w->show = plat::ShowState::maximized;
            RECT r{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y,
                   plat::clamp16(mmi.ptMaxPosition.x + mmi.ptMaxSize.x),
                   plat::clamp16(mmi.ptMaxPosition.y + mmi.ptMaxSize.y)};
            // Noted before the move: when the window already has this rectangle, apply_position
            // sees no new size and sends no WM_SIZE, so it is sent below.
            const bool same = r.left == w->rect.left && r.top == w->rect.top &&
                              r.right == w->rect.right && r.bottom == w->rect.bottom;
            plat::set_rect_through_proc(*w, r, 0, true);
            if (same && (w = find_window(hWnd))) {
                plat::resize_framebuffer(*w);
                plat::send_size(*w, SIZE_MAXIMIZED);
                InvalidateRect(hWnd, nullptr, TRUE);
            }
            break;
        }
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            if (w->show == plat::ShowState::normal) w->restore_rect = w->rect;
            w->show = plat::ShowState::minimized;
            plat::notify_backend_changed(*w);
            plat::send_size(*w, SIZE_MINIMIZED);
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (w->show == plat::ShowState::minimized || w->show == plat::ShowState::maximized) {
                w->show = plat::ShowState::normal;
                plat::set_rect_through_proc(*w, w->restore_rect, 0, true);
                // Sent even when apply_position has sent one: coming back from minimised the size
                // is usually unchanged, and the procedure would otherwise not hear that it was
                // restored.
                if ((w = find_window(hWnd))) {
                    plat::send_size(*w, SIZE_RESTORED);
                    InvalidateRect(hWnd, nullptr, TRUE);
                }
                break;
            }
            // Restoring a hidden window shows it as SW_SHOW does; for a normal one nothing is left
            // to do.
            [[fallthrough]];
        default:  // SW_SHOW, SW_SHOWNOACTIVATE
            if (w->show == plat::ShowState::hidden) {
                w->show = plat::ShowState::normal;
                plat::notify_backend_changed(*w);
                InvalidateRect(hWnd, nullptr, TRUE);
            }
            break;
    }
    // Only a change from hidden to shown activates, and not for the commands that ask for no
    // activation or minimise. The lookup is repeated because messages were sent above.
    if ((w = find_window(hWnd)) && before == plat::ShowState::hidden && w->show != plat::ShowState::hidden &&
        nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_MINIMIZE && nCmdShow != SW_SHOWMINIMIZED) {
        plat::activate(hWnd);
    }
    return was_visible;
}

void UpdateWindow(HWND hWnd) {
    plat::Window* w = find_window(hWnd);
    // Paints at once, without waiting for the message loop, if something is invalid and the window
    // is not hidden.
    if (w && w->invalid && w->show != plat::ShowState::hidden) SendMessage(hWnd, WM_PAINT, 0, 0);
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    plat::Window* w = find_window(hWnd);
    if (!w) return FALSE;
    WINDOWPOS wp;
    wp.hwnd = hWnd;
    wp.hwndInsertAfter = hWndInsertAfter;
    // Under SWP_NOMOVE or SWP_NOSIZE the present values are filled in, so the procedure reads real
    // geometry in WM_WINDOWPOSCHANGING.
    wp.x = (uFlags & SWP_NOMOVE) ? w->rect.left : plat::clamp16(X);
    wp.y = (uFlags & SWP_NOMOVE) ? w->rect.top : plat::clamp16(Y);
    wp.cx = (uFlags & SWP_NOSIZE) ? static_cast<int16_t>(w->rect.right - w->rect.left) : plat::clamp16(cx);
    wp.cy = (uFlags & SWP_NOSIZE) ? static_cast<int16_t>(w->rect.bottom - w->rect.top) : plat::clamp16(cy);
    wp.flags = uFlags;
    const bool was_hidden = w->show == plat::ShowState::hidden;
    plat::apply_position(*w, wp, true);
    if ((w = find_window(hWnd)) && was_hidden && w->show != plat::ShowState::hidden) {
        InvalidateRect(hWnd, nullptr, TRUE);
        if (!(uFlags & SWP_NOACTIVATE)) plat::activate(hWnd);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL) {
    return SetWindowPos(hWnd, 0, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void GetWindowRect(HWND hWnd, RECT* rect) {
    if (!rect) return;
    plat::Window* w = find_window(hWnd);
    if (!w) {
        // Handle 0 stands for the screen. Any other unknown handle leaves the caller's rectangle
        // untouched.
        if (hWnd == 0) *rect = {0, 0, plat::clamp16(plat::backend().screen_width()), plat::clamp16(plat::backend().screen_height())};
        return;
    }
    *rect = w->rect;
}

void GetClientRect(HWND hWnd, RECT* rect) {
    if (!rect) return;
    plat::Window* w = find_window(hWnd);
    if (!w) return;
    *rect = {0, 0, static_cast<int16_t>(w->fb.width), static_cast<int16_t>(w->fb.height)};
}

LONG GetWindowLong(HWND hWnd, int nIndex) {
    plat::Window* w = find_window(hWnd);
    if (!w || nIndex != GWL_STYLE) return 0;
    DWORD s = w->style;
    if (w->show != plat::ShowState::hidden) s |= WS_VISIBLE;
    if (w->show == plat::ShowState::maximized) s |= WS_MAXIMIZE;
    if (w->show == plat::ShowState::minimized) s |= WS_MINIMIZE;
    return static_cast<LONG>(s);
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    plat::Window* w = find_window(hWnd);
    if (!w || nIndex != GWL_STYLE) return 0;
    LONG old = GetWindowLong(hWnd, nIndex);
    // Show bits are dropped, so a style change cannot show, hide or maximise the window. The outer
    // rectangle stays and the client area takes up the difference: losing a frame turns 640 by 480
    // into 648 by 507 in the earlier example.
    w->style = static_cast<DWORD>(dwNewLong) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    const int ow = w->fb.width, oh = w->fb.height;
    plat::resize_framebuffer(*w);
    plat::notify_backend_changed(*w);
    // A resized framebuffer has been cleared and must be painted anew.
    if (w->fb.width != ow || w->fb.height != oh) InvalidateRect(hWnd, nullptr, TRUE);
    return old;
}

BOOL IsZoomed(HWND hWnd) {
    plat::Window* w = find_window(hWnd);
    return w && w->show == plat::ShowState::maximized;
}
BOOL IsIconic(HWND hWnd) {
    plat::Window* w = find_window(hWnd);
    return w && w->show == plat::ShowState::minimized;
}
BOOL IsWindowVisible(HWND hWnd) {
    plat::Window* w = find_window(hWnd);
    return w && w->show != plat::ShowState::hidden;
}

BOOL BringWindowToTop(HWND hWnd) {
    if (!find_window(hWnd)) return FALSE;
    auto& z = tables().z;
    z.erase(std::remove(z.begin(), z.end(), hWnd), z.end());
    z.insert(z.begin(), hWnd);
    plat::backend().window_raised(hWnd);
    // Keeps modal boxes above a window they block.
    if (plat::input_refused(hWnd)) plat::raise_modal_boxes();
    return TRUE;
}

HWND SetActiveWindow(HWND hWnd) {
    // Read first, as activate changes it. The window that becomes active may be a modal box
    // instead of hWnd.
    HWND old = tables().active;
    if (find_window(hWnd)) {
        plat::activate(hWnd);
        plat::backend().window_raised(hWnd);
        if (plat::input_refused(hWnd)) plat::raise_modal_boxes();
    }
    return old;
}
HWND GetActiveWindow() { return tables().active; }
HWND SetFocus(HWND hWnd) {
    HWND old = tables().focus;
    if (find_window(hWnd)) tables().focus = hWnd;
    return old;
}
int GetWindowText(HWND hWnd, char* text, int nMaxCount) {
    plat::Window* w = find_window(hWnd);
    if (!w || !text || nMaxCount <= 0) return 0;
    // One byte is kept for the terminator: "Settings" into a buffer of 6 gives "Setti" and returns
    // 5.
    int n = std::min<int>(nMaxCount - 1, static_cast<int>(w->title.size()));
    std::memcpy(text, w->title.data(), n);
    text[n] = 0;
    return n;
}

HWND SetCapture(HWND hWnd) {
    HWND old = tables().capture;
    if (find_window(hWnd)) {
        tables().capture = hWnd;
        plat::backend().set_capture(hWnd);
    }
    return old;
}
// Lets go whichever window holds the capture, which is why DestroyWindow compares the handle
// first.
void ReleaseCapture() {
    tables().capture = 0;
    plat::backend().set_capture(0);
}
HWND GetCapture() { return tables().capture; }

void GetCursorPos(POINT* pt) {
    if (pt) *pt = plat::backend().cursor_pos();
}
void ScreenToClient(HWND hWnd, POINT* pt) {
    plat::Window* w = find_window(hWnd);
    if (!w || !pt) return;
    RECT c = plat::client_screen_rect(*w);
    pt->x = static_cast<int16_t>(pt->x - c.left);
    pt->y = static_cast<int16_t>(pt->y - c.top);
}
void ClientToScreen(HWND hWnd, POINT* pt) {
    plat::Window* w = find_window(hWnd);
    if (!w || !pt) return;
    RECT c = plat::client_screen_rect(*w);
    pt->x = static_cast<int16_t>(pt->x + c.left);
    pt->y = static_cast<int16_t>(pt->y + c.top);
}

void InvalidateRect(HWND hWnd, const RECT* rect, BOOL bErase) {
    plat::Window* w = find_window(hWnd);
    if (!w) return;
    RECT r = rect ? *rect : RECT{0, 0, static_cast<int16_t>(w->fb.width), static_cast<int16_t>(w->fb.height)};
    // With nothing pending, the old rectangle is stale and is replaced, not joined.
    if (!w->invalid) {
        w->invalid_rect = r;
    } else {
        // Grows to the box around both: (0, 0, 10, 10) and (50, 50, 60, 60) give (0, 0, 60, 60).
        w->invalid_rect.left = std::min(w->invalid_rect.left, r.left);
        w->invalid_rect.top = std::min(w->invalid_rect.top, r.top);
        w->invalid_rect.right = std::max(w->invalid_rect.right, r.right);
        w->invalid_rect.bottom = std::max(w->invalid_rect.bottom, r.bottom);
    }
    w->invalid = true;
    // Only ever set here, so a later call without bErase does not cancel an erase already asked
    // for.
    if (bErase) w->erase = true;
}

// Frame and caption sizes come from the same backend metrics as frame_for_style, so sizes a caller
// works out agree with the real frames. An unknown index gives 0.
int GetSystemMetrics(int nIndex) {
    const plat::FrameMetrics m = plat::backend().frame_metrics();
    switch (nIndex) {
        case SM_CXSCREEN: return plat::backend().screen_width();
        case SM_CYSCREEN: return plat::backend().screen_height();
        case SM_CYCAPTION: return m.cy_caption;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CYMENU: return m.cy_menu;
        case SM_CXFRAME: return m.cx_frame;
        case SM_CYFRAME: return m.cy_frame;
        default: return 0;
    }
}

}  // namespace win
