// The dialog manager: modal boxes built from RT_DIALOG templates, their controls drawn by the box
// itself, Enter and Esc turned into commands, and a modal loop that keeps timers running.
#include <algorithm>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/font.h"
#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"
#include "platform/dialog.h"

namespace plat {
namespace {

// Each DialogBox call scales its template to pixels, creates a hidden window and puts a Dialog
// record from its own stack into a shared list. The controls are plain entries in that record, not
// windows. dialog_proc and the functions that take a box handle find the record through the list,
// so they work from WM_INITDIALOG until the call takes it out again. The modal loop dispatches to
// dialog_proc, which handles button presses, Enter and Esc and offers other messages to the
// caller's procedure. EndDialog just sets a flag; the loop stops on it, and DialogBox then
// destroys the window and returns the result.
constexpr const char* kClass = "Vornet Dialog";
// Colours are 0xRRGGBB, the layout draw_text takes apart.
constexpr std::uint32_t kFace = 0xD4D0C8, kShadow = 0x808080, kLight = 0xFFFFFF, kDark = 0x000000;
constexpr win::HANDLE kFirstControlHandle = 0xE000, kLastControlHandle = 0xEFFF;

struct Control {
    win::DialogControl kind = win::DialogControl::text;
    win::DWORD style = 0;
    int id = -1;
    std::string text;
    // Resource number of the picture, used when the style says SS_ICON.
    win::WORD icon = 0;
    win::RECT rect;  // client pixels
    win::HWND handle = 0;
};

struct Dialog {
    win::HWND hwnd = 0;
    win::HWND owner = 0;
    win::DLGPROC proc = nullptr;
    int font_px = 11;
    std::vector<Control> controls;
    // Set by EndDialog. While it is false, DialogBox answers -1 whatever the reason the loop
    // stopped.
    bool ended = false;
    int result = -1;
    // An index into controls, -1 when no button is held. It stays valid because the vector is
    // filled before the box joins the list and is not resized afterwards.
    int pressed = -1;       // the control a press started on
    bool pressed_in = false;  // the mouse is over it now
};

// Holds pointers to locals of running DialogBox calls, so a call has to remove its entry before it
// returns.
std::vector<Dialog*>& open_dialogs() {
    static std::vector<Dialog*> d;
    return d;
}

Dialog* dialog_of(win::HWND hwnd) {
    for (Dialog* d : open_dialogs())
        if (d->hwnd == hwnd) return d;
    return nullptr;
}

// Nothing is stored in the owner itself: it counts as waiting for exactly as long as a box naming
// it as owner is in the list.
bool owner_disabled(win::HWND hwnd) {
    for (Dialog* d : open_dialogs())
        if (d->owner == hwnd) return true;
    return false;
}

bool handle_in_use(win::HANDLE h) {
    if (win::IsWindow(h)) return true;
    for (Dialog* d : open_dialogs())
        for (const Control& c : d->controls)
            if (c.handle == h) return true;
    return false;
}

// Control handles live in a range of their own, away from the window handles counted from 0x10.
win::HANDLE new_control_handle() {
    // The counter moves on with every try, so a handle that was given back is not reused until the
    // range has gone round. The loop tries the 4096 values once each and gives 0 if all are taken.
    static win::HANDLE next = kFirstControlHandle;
    for (int i = 0; i <= kLastControlHandle - kFirstControlHandle; ++i) {
        win::HANDLE h = next;
        next = next == kLastControlHandle ? kFirstControlHandle : static_cast<win::HANDLE>(next + 1);
        if (!handle_in_use(h)) return h;
    }
    return 0;
}

// Rounds to the nearest whole number for non-negative input: 8 points at 96 dots per inch are (8 *
// 96 + 36) / 72 = 11 pixels. The product is taken in long long so that it cannot overflow an int.
int mul_div(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

// The dialog font's base units: the average width of the letters and the height of a line.
struct BaseUnits {
    int x = 6, y = 13;
};
BaseUnits base_units(int font_px) {
    const TextSize s = measure_text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", font_px);
    BaseUnits b;
    // 52 letters were measured, so width / 26 is twice the average, and adding 1 before halving
    // rounds it. A width of 325 gives 12, then 13 / 2 = 6.
    if (s.width > 0) b.x = std::max(1, (s.width / 26 + 1) / 2);
    if (s.height > 0) b.y = s.height;
    return b;
}

// Horizontal dialog units are quarters of the base width, vertical ones eighths of the base
// height. With units of 6 by 13, a 50 by 14 button becomes 75 by 23 pixels. Width and height are
// scaled on their own and then added to the corner, so controls of equal size stay equal wherever
// they stand.
win::RECT to_pixels(const BaseUnits& b, int x, int y, int cx, int cy) {
    const int left = mul_div(x, b.x, 4), top = mul_div(y, b.y, 8);
    return {static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(left + mul_div(cx, b.x, 4)),
            static_cast<int16_t>(top + mul_div(cy, b.y, 8))};
}

bool visible(const Control& c) { return (c.style & win::WS_VISIBLE) != 0; }
bool is_button(const Control& c) { return c.kind == win::DialogControl::button; }
// Right and bottom edges are outside, so two controls that touch never both claim a pixel.
bool inside(const win::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Where buttons overlap, the one earlier in the template wins. Texts, icons and hidden buttons are
// passed over, and a press on them goes to the dialog procedure.
int control_at(const Dialog& d, int x, int y) {
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const Control& c = d.controls[i];
        if (visible(c) && is_button(c) && inside(c.rect, x, y)) return static_cast<int>(i);
    }
    return -1;
}

// ----- drawing ------------------------------------------------------------------------------

void fill(Framebuffer& fb, const win::RECT& clip, int x0, int y0, int x1, int y1, std::uint32_t c) {
    // Cuts the rectangle to both the framebuffer and the clip. If nothing is left, the start is
    // not below the end and the loops do not run.
    x0 = std::max<int>({x0, 0, clip.left});
    y0 = std::max<int>({y0, 0, clip.top});
    x1 = std::min<int>({x1, fb.width, clip.right});
    y1 = std::min<int>({y1, fb.height, clip.bottom});
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) fb.row(y)[x] = c;
}

// Left-aligned text broken into lines at blanks, as wide as the control, clipped to it.
void draw_static_text(Framebuffer& fb, const Control& c, int font_px) {
    const int line_h = measure_text("Ag", font_px).height;
    const int width = c.rect.right - c.rect.left;
    std::vector<std::string> lines;
    std::string line;
    std::string_view rest = c.text;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        std::string word(rest.substr(0, blank));
        rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
        const std::string wider = line.empty() ? word : line + " " + word;
        // A line breaks only once it holds something, so a word wider than the control gets a line
        // to itself and is clipped instead of looping or leaving an empty line.
        if (!line.empty() && measure_text(wider, font_px).width > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = wider;
        }
    }
    if (!line.empty()) lines.push_back(line);
    int y = c.rect.top;
    for (const std::string& l : lines) {
        if (y >= c.rect.bottom) break;
        draw_text(fb, c.rect.left, y, l, kDark, c.rect, font_px);
        y += line_h;
    }
}

// An icon resource is a packed 8-bit bitmap; it is drawn at its own size from the top-left.
void draw_icon(win::HWND hwnd, const Control& c) {
    win::HRSRC res = win::FindResource(0, win::MAKEINTRESOURCE(c.icon), win::MAKEINTRESOURCE(win::RT_ICON));
    if (!res) return;
    win::HGLOBAL data = win::LoadResource(0, res);
    const auto* bytes = static_cast<const win::BYTE*>(win::LockResource(data));
    const win::DWORD size = win::SizeofResource(0, res);
    if (!bytes || size < sizeof(win::BITMAPINFOHEADER)) return;
    struct {
        win::BITMAPINFOHEADER header;
        win::RGBQUAD colours[256];
    } info{};
    // Copied out rather than read in place, which needs no alignment of the resource bytes and
    // puts the header directly before the colour table, as BITMAPINFO expects.
    std::memcpy(&info.header, bytes, sizeof info.header);
    const auto& h = info.header;
    // In an 8-bit bitmap a colour count of 0 means the full 256.
    std::size_t count = h.biClrUsed ? h.biClrUsed : (h.biBitCount == 8 ? 256 : 0);
    // Keeps the colour table within the array above and the sizes small enough for the sums below.
    // A negative height is valid and marks rows stored from the top down.
    if (count > 256 || h.biWidth <= 0 || h.biWidth > 256 || h.biHeight == 0 || h.biHeight > 256 || h.biHeight < -256)
        return;
    // Rows are padded to four bytes: 33 pixels of 8 bits are 264 bits, which makes 9 words or 36
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    const std::size_t rows = static_cast<std::size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    const std::size_t pixels_at = sizeof info.header + 4 * count;
    // Has to come before the colours are copied and the pixels drawn, since both read the resource
    // up to this end.
    if (pixels_at + stride * rows > size) return;
    std::memcpy(info.colours, bytes + sizeof info.header, 4 * count);
    win::HDC dc = win::GetDC(hwnd);
    win::StretchDIBits(dc, c.rect.left, c.rect.top, h.biWidth, static_cast<int>(rows), 0, 0, h.biWidth,
                       static_cast<int>(rows), bytes + pixels_at, reinterpret_cast<const win::BITMAPINFO*>(&info),
                       win::DIB_RGB_COLORS, win::SRCCOPY);
    win::ReleaseDC(hwnd, dc);
}

void draw_button(Framebuffer& fb, const Control& c, bool down, int font_px) {
    const win::RECT& r = c.rect;
    const bool is_default = (c.style & 0x0F) == win::BS_DEFPUSHBUTTON;
    fill(fb, r, r.left, r.top, r.right, r.bottom, kDark);
    const int border = is_default ? 2 : 1;
    const int l = r.left + border, t = r.top + border, rt = r.right - border, b = r.bottom - border;
    // Edges come from overlapping fills, each leaving a one-pixel strip of the one before. Held
    // down, shadow remains at the left and top; otherwise light remains there and shadow at the
    // right and bottom.
    if (down) {
        fill(fb, r, l, t, rt, b, kShadow);
        fill(fb, r, l + 1, t + 1, rt, b, kFace);
    } else {
        fill(fb, r, l, t, rt, b, kShadow);
        fill(fb, r, l, t, rt - 1, b - 1, kLight);
        fill(fb, r, l + 1, t + 1, rt - 1, b - 1, kFace);
    }
    const TextSize s = measure_text(c.text, font_px);
    // The label moves one pixel right and down with the press.
    const int shift = down ? 1 : 0;
    draw_text(fb, (r.left + r.right - s.width) / 2 + shift, (r.top + r.bottom - s.height) / 2 + shift, c.text, kDark,
              r, font_px);
}

void draw_controls(Dialog& d) {
    Window* w = find_window(d.hwnd);
    if (!w) return;
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const Control& c = d.controls[i];
        if (!visible(c)) continue;
        if (is_button(c)) {
            // A held button looks pressed only while the mouse is over it, so sliding off shows
            // that letting go will do nothing.
            draw_button(w->fb, c, d.pressed == static_cast<int>(i) && d.pressed_in, d.font_px);
        } else if ((c.style & 0x0F) == win::SS_ICON) {
            draw_icon(d.hwnd, c);
        } else {
            // Clears the old text first; otherwise a new one from SetDlgItemText would be blended
            // over it.
            fill(w->fb, c.rect, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, kFace);
            draw_static_text(w->fb, c, d.font_px);
        }
    }
    mark_dirty(d.hwnd);
}

// ----- behaviour ----------------------------------------------------------------------------

win::BOOL call_proc(Dialog& d, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    return d.proc ? d.proc(d.hwnd, msg, wParam, lParam) : win::FALSE;
}

void send_command(Dialog& d, int id) {
    // Stays 0 when no control has the id, as with Esc in a box without a Cancel button. The
    // procedure gets the command all the same.
    win::HWND control = 0;
    for (const Control& c : d.controls)
        if (c.id == id) control = c.handle;
    call_proc(d, win::WM_COMMAND, static_cast<win::WPARAM>(id), win::MAKELPARAM(control, win::BN_CLICKED));
}

// Without a default button Enter means IDOK, even if no control carries that id.
int default_id(const Dialog& d) {
    for (const Control& c : d.controls)
        if (is_button(c) && (c.style & 0x0F) == win::BS_DEFPUSHBUTTON) return c.id;
    return win::IDOK;
}

win::LRESULT dialog_proc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    Dialog* d = dialog_of(hwnd);
    // Messages that arrive while CreateWindow is still running land here, because the box joins
    // the list later.
    if (!d) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    // The detour through int16_t keeps the sign: with the mouse captured it can be left of or
    // above the box, and 0xFFFB must read as -5.
    const int x = static_cast<int16_t>(win::LOWORD(static_cast<std::uint32_t>(lParam)));
    const int y = static_cast<int16_t>(win::HIWORD(static_cast<std::uint32_t>(lParam)));
    switch (msg) {
        case win::WM_PAINT: {
            call_proc(*d, msg, wParam, lParam);
            // What the procedure left unpainted gets the dialog's background; the controls
            // come on top, as child windows would.
            Window* w = find_window(hwnd);
            if (w && w->invalid) {
                win::PAINTSTRUCT ps;
                win::BeginPaint(hwnd, &ps);
                win::EndPaint(hwnd, &ps);
            }
            // Looked up again because the caller's procedure and the painting calls have run since
            // the first lookup.
            if ((d = dialog_of(hwnd))) draw_controls(*d);
            return 0;
        }
        case win::WM_ERASEBKGND: {
            // Nonzero means the procedure painted the background itself.
            if (call_proc(*d, msg, wParam, lParam)) return 1;
            if (Window* w = find_window(hwnd)) {
                const win::RECT all{0, 0, static_cast<int16_t>(w->fb.width), static_cast<int16_t>(w->fb.height)};
                fill(w->fb, all, 0, 0, w->fb.width, w->fb.height, kFace);
                mark_dirty(hwnd);
            }
            return 1;
        }
        case win::WM_KEYDOWN:
            if (wParam == win::VK_RETURN) send_command(*d, default_id(*d));
            else if (wParam == win::VK_ESCAPE) send_command(*d, win::IDCANCEL);
            else call_proc(*d, msg, wParam, lParam);
            return 0;
        case win::WM_CHAR:
            // Enter and Esc were taken at the key press.
            if (wParam != 13 && wParam != 27) call_proc(*d, msg, wParam, lParam);
            return 0;
        case win::WM_LBUTTONDOWN: {
            const int i = control_at(*d, x, y);
            if (i < 0) {
                call_proc(*d, msg, wParam, lParam);
                return 0;
            }
            d->pressed = i;
            d->pressed_in = true;
            // With the capture, moves and the release arrive here even when the mouse has left the
            // window, so the press is sure to be finished.
            win::SetCapture(hwnd);
            draw_controls(*d);
            return 0;
        }
        case win::WM_MOUSEMOVE:
            if (d->pressed >= 0) {
                const bool in = inside(d->controls[d->pressed].rect, x, y);
                if (in != d->pressed_in) {
                    d->pressed_in = in;
                    draw_controls(*d);
                }
                return 0;
            }
            call_proc(*d, msg, wParam, lParam);
            return 0;
        case win::WM_LBUTTONUP:
            if (d->pressed >= 0) {
                const Control& c = d->controls[d->pressed];
                const bool clicked = inside(c.rect, x, y);
                // The id is taken and the press cleared before the command goes out, as the
                // procedure may run a box of its own or end this one and must not find a button
                // still held.
                const int id = c.id;
                d->pressed = -1;
                d->pressed_in = false;
                win::ReleaseCapture();
                draw_controls(*d);
                if (clicked) send_command(*d, id);
                return 0;
            }
            call_proc(*d, msg, wParam, lParam);
            return 0;
        case win::WM_CLOSE:
            // The window manager's close button is the box's Cancel.
            send_command(*d, win::IDCANCEL);
            return 0;
        default:
            // Nonzero from the procedure means handled; otherwise the default treatment follows.
            if (call_proc(*d, msg, wParam, lParam)) return 0;
            return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void register_class() {
    // A second registration fails harmlessly.
    win::WNDCLASS wc;
    wc.lpfnWndProc = dialog_proc;
    wc.lpszClassName = kClass;
    win::RegisterClass(&wc);
}

const win::DLGTEMPLATE* find_template(win::HINSTANCE instance, const char* name) {
    // The static initialiser runs the registration once, ahead of the first lookup.
    static const bool registered = (register_builtin_dialogs(), true);
    (void)registered;
    win::HRSRC res = win::FindResource(instance, name, win::MAKEINTRESOURCE(win::RT_DIALOG));
    if (!res || win::SizeofResource(instance, res) < sizeof(win::DLGTEMPLATE)) return nullptr;
    return static_cast<const win::DLGTEMPLATE*>(win::LockResource(win::LoadResource(instance, res)));
}

bool is_input(win::UINT msg) {
    // The ranges rely on Windows' message numbering, where WM_CHAR lies between the key messages
    // and so counts as input too.
    return (msg >= win::WM_KEYDOWN && msg <= win::WM_SYSKEYUP) ||
           (msg >= win::WM_MOUSEMOVE && msg <= win::WM_MBUTTONUP) || msg == win::WM_NCLBUTTONDBLCLK;
}

// The modal loop of one box: everything is dispatched except input to a window that waits for
// its box. False when WM_QUIT ended it (the quit is posted again for the outer loop).
bool run_dialog_loop(Dialog& d) {
    win::MSG m;
    while (!d.ended && win::IsWindow(d.hwnd)) {
        if (!next_message(&m, true)) continue;
        if (m.message == win::WM_QUIT) {
            // The loop has taken the message out of the queue, so it is posted anew; otherwise the
            // program's outer loop would never learn of the quit.
            win::PostQuitMessage(m.wParam);
            return false;
        }
        if (is_input(m.message) && owner_disabled(m.hwnd)) continue;
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
    return true;
}

}  // namespace
}  // namespace plat

namespace win {

int DialogBox(HINSTANCE hInstance, const char* lpTemplate, HWND hWndOwner, DLGPROC lpDialogFunc) {
    const DLGTEMPLATE* t = plat::find_template(hInstance, lpTemplate);
    if (!t) return -1;
    plat::register_class();

    plat::Dialog d;
    d.owner = hWndOwner && IsWindow(hWndOwner) ? hWndOwner : 0;
    d.proc = lpDialogFunc;
    // 8 points apply when the template names no font or gives size 0.
    const int points = (t->style & DS_SETFONT) && t->point_size ? t->point_size : 8;
    d.font_px = plat::mul_div(points, 96, 72);
    const plat::BaseUnits units = plat::base_units(d.font_px);

    // The template gives the client area; the style's frame and caption come around it.
    const RECT client = plat::to_pixels(units, t->x, t->y, t->cx, t->cy);
    const plat::Frame frame = plat::frame_for_style(t->style);
    POINT origin{0, 0};
    if (d.owner) ClientToScreen(d.owner, &origin);
    const int x = origin.x + client.left, y = origin.y + client.top;
    const int w = client.right - client.left + frame.left + frame.right;
    const int h = client.bottom - client.top + frame.top + frame.bottom;
    // Created without WS_VISIBLE so that the box does not appear before its controls exist and
    // WM_INITDIALOG has run.
    d.hwnd = CreateWindow(plat::kClass, t->caption ? t->caption : "", t->style & ~WS_VISIBLE, x, y, w, h, d.owner, 0,
                          hInstance, nullptr);
    if (!d.hwnd) return -1;
    // The optional lets the scope end at a chosen point below, before the owner is activated,
    // instead of at the return.
    std::optional<plat::ModalScope> modal;
    modal.emplace(d.hwnd);

    for (WORD i = 0; i < t->item_count; ++i) {
        const DLGITEMTEMPLATE& item = t->items[i];
        plat::Control c;
        c.kind = item.kind;
        c.style = item.style;
        c.id = item.id;
        c.text = item.text ? item.text : "";
        c.icon = item.icon;
        c.rect = plat::to_pixels(units, item.x, item.y, item.cx, item.cy);
        d.controls.push_back(std::move(c));
    }
    // The box joins the list before handles are drawn, so that those already given to its own
    // controls count as in use, and before WM_INITDIALOG, so that the procedure can call
    // GetDlgItem or EndDialog there.
    plat::open_dialogs().push_back(&d);
    for (plat::Control& c : d.controls) c.handle = plat::new_control_handle();

    // The first visible control with WS_TABSTOP is passed as wParam, or 0 if there is none.
    HWND focus = 0;
    for (const plat::Control& c : d.controls)
        if (!focus && (c.style & WS_TABSTOP) && (c.style & WS_VISIBLE)) focus = c.handle;
    plat::call_proc(d, WM_INITDIALOG, focus, 0);
    // The procedure may already have ended, destroyed or shown the box. If it ended it, nothing is
    // shown, the loop is skipped and its result is returned.
    if (!d.ended && IsWindow(d.hwnd) && (t->style & WS_VISIBLE) && !IsWindowVisible(d.hwnd)) ShowWindow(d.hwnd, SW_SHOW);
    if (!d.ended && IsWindow(d.hwnd)) {
        SetActiveWindow(d.hwnd);
        UpdateWindow(d.hwnd);
        plat::run_dialog_loop(d);
    }

    // Destroyed while still in the list, so messages sent during destruction reach the dialog
    // procedure.
    if (IsWindow(d.hwnd)) DestroyWindow(d.hwnd);
    auto& open = plat::open_dialogs();
    open.erase(std::find(open.begin(), open.end(), &d));
    modal.reset();
    if (d.owner && IsWindow(d.owner) && IsWindowVisible(d.owner)) SetActiveWindow(d.owner);
    return d.ended ? d.result : -1;
}

// Leaves the window alone and returns at once; the box closes when control is back in its loop. A
// second call before that replaces the result.
BOOL EndDialog(HWND hDlg, int nResult) {
    plat::Dialog* d = plat::dialog_of(hDlg);
    if (!d) return FALSE;
    d->ended = true;
    d->result = nResult;
    return TRUE;
}

// With duplicate ids the first control in template order is returned.
HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    plat::Dialog* d = plat::dialog_of(hDlg);
    if (!d) return 0;
    for (const plat::Control& c : d->controls)
        if (c.id == nIDDlgItem) return c.handle;
    return 0;
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, const char* lpString) {
    plat::Dialog* d = plat::dialog_of(hDlg);
    if (!d) return FALSE;
    for (plat::Control& c : d->controls) {
        if (c.id != nIDDlgItem) continue;
        // Null clears the text. The redraw is immediate and does not wait for a WM_PAINT.
        c.text = lpString ? lpString : "";
        plat::draw_controls(*d);
        return TRUE;
    }
    return FALSE;
}

}  // namespace win
