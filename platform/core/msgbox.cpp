// MessageBox: a modal box drawn by the platform (caption bar, text, the hand icon for
// MB_ICONHAND, an OK button). Enter, Esc and a click on OK close it; timers and posted messages
// keep being dispatched meanwhile. The headless backend may answer from a script instead.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core/font.h"
#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"

namespace plat {
namespace {

constexpr const char* kClass = "Vornet Message Box";
constexpr int kCaption = 22, kPad = 14, kIcon = 32, kButtonW = 80, kButtonH = 26;

// The state of one box. It lives on the stack of MessageBox; box_proc reaches it through
// open_boxes, and setting done is what ends the modal loop.
struct Box {
    std::string text, caption;
    unsigned flags = 0;
    std::vector<std::string> lines;
    int result = 0;
    bool done = false;
    win::RECT ok;  // the OK button, client coordinates
};

// Innermost box last, since a timer or a message dispatched by one box may open another.
std::vector<Box*>& open_boxes() {
    static std::vector<Box*> b;
    return b;
}

Box* box_of(win::HWND) { return open_boxes().empty() ? nullptr : open_boxes().back(); }

// Splits at line feeds and drops carriage returns, so "a\r\nb" gives "a" and "b". An empty text
// gives one empty line, so the result is never empty.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Right and bottom edges are exclusive, and the area is cut to the framebuffer, so it may reach
// outside.
void fill(Framebuffer& fb, int x0, int y0, int x1, int y1, std::uint32_t c) {
    for (int y = std::max(0, y0); y < std::min(fb.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(fb.width, x1); ++x) fb.row(y)[x] = c;
}

void paint(win::HWND hwnd, Box& box) {
    win::PAINTSTRUCT ps;
    // BeginPaint and EndPaint stay paired even when the window is not found.
    win::BeginPaint(hwnd, &ps);
    Window* w = find_window(hwnd);
    if (w) {
        Framebuffer& fb = w->fb;
        const win::RECT all{0, 0, static_cast<int16_t>(fb.width), static_cast<int16_t>(fb.height)};
        fill(fb, 0, 0, fb.width, fb.height, 0xD4D0C8);
        fill(fb, 0, 0, fb.width, kCaption, 0x0A246A);
        draw_text(fb, 6, (kCaption - measure_text(box.caption, 0, true).height) / 2, box.caption, 0xFFFFFF, all, 0, true);
        int text_x = kPad;
        if (box.flags & win::MB_ICONHAND) {
            // The hand (stop) icon: a red disc with a white cross.
            const int cx = kPad + kIcon / 2, cy = kCaption + kPad + kIcon / 2, r = kIcon / 2;
            for (int y = -r; y <= r; ++y)
                for (int x = -r; x <= r; ++x) {
                    const int d = x * x + y * y;
                    if (d <= r * r) {
                        // The radius is 16, so the disc takes d up to 256 and the cross, 9 pixels
                        // long from the centre, d up to 81. The point (5, 4) has d = 41 and lies
                        // near a diagonal, so it is white; (8, 8) has d = 128 and is red.
                        const bool cross = (std::abs(x - y) <= 2 || std::abs(x + y) <= 2) && d <= (r - 7) * (r - 7);
                        const int px = cx + x, py = cy + y;
                        if (px >= 0 && py >= 0 && px < fb.width && py < fb.height)
                            fb.row(py)[px] = cross ? 0xFFFFFF : 0xD01010;
                    }
                }
            text_x = kPad * 2 + kIcon;
        }
        int y = kCaption + kPad;
        for (const auto& line : box.lines) {
            draw_text(fb, text_x, y, line, 0x000000, all);
            y += measure_text("Ag").height + 2;
        }
        const win::RECT& b = box.ok;
        // Three fills, each over the last, make a raised button: dark remains at the right and
        // bottom edges, white at the left and top.
        fill(fb, b.left, b.top, b.right, b.bottom, 0x404040);
        fill(fb, b.left, b.top, b.right - 1, b.bottom - 1, 0xFFFFFF);
        fill(fb, b.left + 1, b.top + 1, b.right - 1, b.bottom - 1, 0xD4D0C8);
        const TextSize t = measure_text("OK");
        draw_text(fb, (b.left + b.right - t.width) / 2, (b.top + b.bottom - t.height) / 2, "OK", 0x000000, all);
    }
    win::EndPaint(hwnd, &ps);
}

// Only records the answer. The window is destroyed by MessageBox after the loop has seen done, so
// the handlers never destroy it under themselves.
win::LRESULT box_proc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    Box* box = box_of(hwnd);
    switch (msg) {
        case win::WM_PAINT:
            if (box) paint(hwnd, *box);
            else return win::DefWindowProc(hwnd, msg, wParam, lParam);
            return 0;
        // Reports the background as erased, because paint covers the whole client area itself.
        case win::WM_ERASEBKGND: return 1;
        case win::WM_CHAR:
            // 13 is Enter and 27 is Esc; the space bar also answers.
            if (box && (wParam == 13 || wParam == 27 || wParam == ' ')) {
                // Esc cancels only where the flags ask for an OK/Cancel box; in any other kind it
                // counts as OK.
                box->result = wParam == 27 && (box->flags & 0x0F) == win::MB_OKCANCEL ? win::IDCANCEL : win::IDOK;
                box->done = true;
            }
            return 0;
        case win::WM_LBUTTONUP: {
            // The casts to 16 bits keep the sign: 0xFFFF becomes -1, so a release left of the
            // window does not pass for a far right position.
            const int x = static_cast<int16_t>(win::LOWORD(static_cast<std::uint32_t>(lParam)));
            const int y = static_cast<int16_t>(win::HIWORD(static_cast<std::uint32_t>(lParam)));
            if (box && x >= box->ok.left && x < box->ok.right && y >= box->ok.top && y < box->ok.bottom) {
                box->result = win::IDOK;
                box->done = true;
            }
            return 0;
        }
        case win::WM_CLOSE:
            if (box) {
                box->result = win::IDCANCEL;
                box->done = true;
            }
            return 0;
        default: return win::DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void register_class() {
    // Registering again after the first time fails harmlessly.
    win::WNDCLASS wc;
    wc.lpfnWndProc = box_proc;
    wc.lpszClassName = kClass;
    win::RegisterClass(&wc);
}

}  // namespace
}  // namespace plat

namespace win {

// Blocks until the box is answered, yet keeps dispatching, so the caller's timers and windows may
// run code before it returns.
int MessageBox(HWND hWndOwner, const char* text, const char* caption, UINT type) {
    const std::string t = text ? text : "", c = caption ? caption : "Error";
    if (auto scripted = plat::backend().scripted_box(t, c, type)) {
        // The box stays "open" for the scripted time: timers and notifications run meanwhile,
        // and input to the program's windows is dropped as behind a real box.
        plat::ModalScope modal(0);
        // A script without a delay answers at once and dispatches nothing.
        if (scripted->after_ms) plat::run_for(scripted->after_ms);
        return scripted->result;
    }
    plat::register_class();
    plat::Box box;
    box.text = t;
    box.caption = c;
    box.flags = type;
    box.lines = plat::split_lines(t);
    int text_w = plat::measure_text(c, 0, true).width + 40;
    for (const auto& l : box.lines) text_w = std::max(text_w, plat::measure_text(l).width);
    const int line_h = plat::measure_text("Ag").height + 2;
    const int icon_w = (type & MB_ICONHAND) ? plat::kIcon + plat::kPad : 0;
    const int w = std::max(200, text_w + icon_w + 3 * plat::kPad);
    // The icon may be taller than a short text, so the larger of the two sets the height.
    const int text_h = std::max<int>(static_cast<int>(box.lines.size()) * line_h, (type & MB_ICONHAND) ? plat::kIcon : 0);
    const int h = plat::kCaption + plat::kPad + text_h + plat::kPad + plat::kButtonH + plat::kPad;
    // For one line of 16 pixels, no icon and the least width of 200, h is 22 + 14 + 16 + 14 + 26 +
    // 14 = 106, and the button spans 60 to 140 across and 66 to 92 down.
    box.ok = {static_cast<int16_t>((w - plat::kButtonW) / 2), static_cast<int16_t>(h - plat::kPad - plat::kButtonH),
              static_cast<int16_t>((w + plat::kButtonW) / 2), static_cast<int16_t>(h - plat::kPad)};
    RECT owner{0, 0, static_cast<int16_t>(plat::backend().screen_width()), static_cast<int16_t>(plat::backend().screen_height())};
    // A missing or hidden owner leaves the screen as the area to centre on.
    if (hWndOwner && IsWindow(hWndOwner) && IsWindowVisible(hWndOwner)) GetWindowRect(hWndOwner, &owner);
    int x = (owner.left + owner.right - w) / 2, y = (owner.top + owner.bottom - h) / 2;
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
    // box wider than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, plat::backend().screen_width() - w));
    y = std::clamp(y, 0, std::max(0, plat::backend().screen_height() - h));
    // Entered before the window is created, so that messages sent during creation already find the
    // box.
    plat::open_boxes().push_back(&box);
    HWND hwnd = CreateWindow(plat::kClass, c.c_str(), WS_POPUP | WS_BORDER, x, y, w, h, hWndOwner, 0, 0, nullptr);
    if (!hwnd) {
        plat::open_boxes().pop_back();
        return 0;
    }
    {
        // Begins once the handle is known and ends after the window is destroyed, before the owner
        // is made active again.
        plat::ModalScope modal(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        SetActiveWindow(hwnd);
        UpdateWindow(hwnd);
        // The second condition ends the loop if the window was destroyed without an answer.
        plat::run_modal_loop([&] { return box.done || !IsWindow(hwnd); });
        // Taken out before DestroyWindow, so messages sent during destruction no longer reach this
        // Box.
        plat::open_boxes().erase(std::find(plat::open_boxes().begin(), plat::open_boxes().end(), &box));
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
    if (hWndOwner && IsWindow(hWndOwner)) SetActiveWindow(hWndOwner);
    // With no answer, as when WM_QUIT ended the loop, the result is IDOK.
    return box.done ? box.result : IDOK;
}

}  // namespace win
