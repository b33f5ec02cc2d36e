// The overlay of boxes over a window's picture, drawn on the way to the screen: into a copy of
// the framebuffer, or into the screen's own pixels after the picture was converted into them.
#include "platform/overlay.h"

#include <algorithm>
#include <cstring>

#include "platform/core/font.h"
#include "platform/core/windows_table.h"

namespace plat {
namespace {

constexpr std::uint32_t kSelectionColour = 0xFFD23C;  // yellow
constexpr std::uint32_t kSpecialColour = 0x3CD2FF;    // cyan
constexpr std::uint32_t kPlateColour = 0x101010;
constexpr int kLabelPoints = 11;
constexpr int kOutline = 2;
// The line: white on a dark plate, at the lower left.
constexpr int kLinePoints = 16;
constexpr int kLinePad = 6;
constexpr int kLineMargin = 12;

// One instance serves every window. Each call of boxes_for refills `boxes`, and every label and
// text line overwrites `plate`, so their contents hold only until the next use.
struct OverlayState {
    OverlayProvider provider = nullptr;
    std::vector<OverlayBox> boxes;  // kept from showing to showing, so a frame allocates nothing
    Framebuffer composed;
    Framebuffer plate;              // one label, drawn before it goes onto the picture
};

OverlayState& state() {
    static OverlayState s;
    return s;
}

// Writes XRGB colours into a picture of any of the screen layouts.
class Pen {
public:
    explicit Pen(const PictureTarget& t) : t_(t) {}
    void put(int x, int y, std::uint32_t rgb) const {
        // Points outside the picture are dropped here, so callers may pass coordinates that run
        // over an edge.
        if (x < 0 || y < 0 || x >= t_.width || y >= t_.height) return;
        std::uint8_t* row = t_.pixels + static_cast<std::ptrdiff_t>(y) * t_.pitch;
        const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        switch (t_.layout) {
            case PixelLayout::xrgb8888: reinterpret_cast<std::uint32_t*>(row)[x] = rgb & 0xFFFFFF; break;
            // Red and blue change places: 0xFFD23C is stored as 0x3CD2FF.
            case PixelLayout::xbgr8888: reinterpret_cast<std::uint32_t*>(row)[x] = (b << 16) | (g << 8) | r; break;
            case PixelLayout::rgb565:
                // The low bits of each channel are cut to fit 5, 6 and 5 bits: 0xFFD23C gives 31,
                // 52 and 7, stored as 0xFE87.
                reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                break;
        }
    }
    // `right` and `bottom` are exclusive. After clipping, a rectangle that is empty or wholly
    // outside runs no loop.
    void fill(int left, int top, int right, int bottom, std::uint32_t rgb) const {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, t_.width);
        bottom = std::min(bottom, t_.height);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) put(x, y, rgb);
    }

private:
    PictureTarget t_;
};

// The target borrows the framebuffer's memory, so it must not be used after `fb.pixels` is resized
// or replaced. Rows are packed, four bytes a pixel.
PictureTarget target_of(Framebuffer& fb) {
    PictureTarget t;
    t.pixels = reinterpret_cast<std::uint8_t*>(fb.pixels.data());
    t.pitch = fb.width * 4;
    t.width = fb.width;
    t.height = fb.height;
    t.layout = PixelLayout::xrgb8888;
    return t;
}

// The boxes the provider gives for the window now (none without a provider).
const std::vector<OverlayBox>& boxes_for(win::HWND hwnd) {
    OverlayState& s = state();
    s.boxes.clear();
    if (s.provider) s.provider(hwnd, s.boxes);
    return s.boxes;
}

// Returns a reference into the window's own entry, or to a static empty string for an unknown
// window, so no text is copied at each showing.
const std::string& line_for(win::HWND hwnd) {
    static const std::string none;
    const Window* w = find_window(hwnd);
    return w ? w->overlay : none;
}

// `scale`: screen pixels to one of the window's (the screen's own pixels are drawn on at the
// desktop's scale, a framebuffer at 1 and scaled afterwards): the line is as large either way.
void draw_line(const PictureTarget& target, const std::string& text, int scale) {
    if (text.empty() || !target.pixels) return;
    const int points = kLinePoints * scale, pad = kLinePad * scale, margin = kLineMargin * scale;
    const TextSize size = measure_text(text, points, true);
    const int pw = std::min(size.width + 2 * pad, target.width - 2 * margin);
    const int ph = std::min(size.height + 2 * pad, target.height - 2 * margin);
    if (pw <= 0 || ph <= 0) return;
    Framebuffer& plate = state().plate;
    plate.width = pw;
    plate.height = ph;
    plate.pixels.assign(static_cast<std::size_t>(pw) * ph, kPlateColour);
    const win::RECT clip{0, 0, static_cast<int16_t>(pw), static_cast<int16_t>(ph)};
    draw_text(plate, pad, pad, text, 0xFFFFFF, clip, points, true);
    const Pen pen(target);
    const int px = margin, py = target.height - margin - ph;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) pen.put(px + x, py + y, plate.pixels[static_cast<std::size_t>(y) * pw + x]);
}

}  // namespace

void set_overlay_provider(OverlayProvider provider) { state().provider = provider; }
OverlayProvider overlay_provider() { return state().provider; }

// Scales 0..255 to pixels. The far corner gets one added, so right and bottom lie one past the
// last pixel, as Pen::fill expects. At width 352, x1 = 128 gives left 176 and x2 = 255 gives 353,
// clamped to 352. Left stops at width - 1, so even x1 = x2 = 255 leaves a box one pixel wide, and
// the lower bound of the clamp never exceeds its upper one.
win::RECT overlay_box_rect(const OverlayBox& b, int width, int height) {
    auto scale = [](int v, int size) { return std::clamp(v, 0, 255) * size / 255; };
    win::RECT r;
    r.left = static_cast<int16_t>(std::min(scale(b.x1, width), std::max(width - 1, 0)));
    r.top = static_cast<int16_t>(std::min(scale(b.y1, height), std::max(height - 1, 0)));
    r.right = static_cast<int16_t>(std::clamp(scale(b.x2, width) + 1, r.left + 1, std::max(width, 1)));
    r.bottom = static_cast<int16_t>(std::clamp(scale(b.y2, height) + 1, r.top + 1, std::max(height, 1)));
    return r;
}

void draw_overlay_boxes(const PictureTarget& target, const std::vector<OverlayBox>& boxes, int scale) {
    if (!target.pixels || target.width <= 0 || target.height <= 0) return;
    const int outline = kOutline * scale, points = kLabelPoints * scale;
    const Pen pen(target);
    Framebuffer& plate = state().plate;
    for (const OverlayBox& b : boxes) {
        const win::RECT r = overlay_box_rect(b, target.width, target.height);
        const std::uint32_t c = b.special ? kSpecialColour : kSelectionColour;
        pen.fill(r.left, r.top, r.right, std::min<int>(r.top + outline, r.bottom), c);
        pen.fill(r.left, std::max<int>(r.bottom - outline, r.top), r.right, r.bottom, c);
        pen.fill(r.left, r.top, std::min<int>(r.left + outline, r.right), r.bottom, c);
        pen.fill(std::max<int>(r.right - outline, r.left), r.top, r.right, r.bottom, c);
        if (b.label.empty()) continue;
        // The label on its plate, inside the box; cut where the box is smaller.
        const TextSize size = measure_text(b.label, points, true);
        const int px = r.left + outline, py = r.top + outline;
        const int pw = std::min<int>(size.width + 4 * scale, r.right - outline - px);
        const int ph = std::min<int>(size.height, r.bottom - outline - py);
        if (pw <= 0 || ph <= 0) continue;
        plate.width = pw;
        plate.height = ph;
        plate.pixels.assign(static_cast<std::size_t>(pw) * ph, kPlateColour);
        const win::RECT clip{0, 0, static_cast<int16_t>(pw), static_cast<int16_t>(ph)};
        draw_text(plate, 2 * scale, 0, b.label, c, clip, points, true);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) pen.put(px + x, py + y, plate.pixels[static_cast<std::size_t>(y) * pw + x]);
    }
}

void draw_overlay_boxes(Framebuffer& fb, const std::vector<OverlayBox>& boxes) {
    draw_overlay_boxes(target_of(fb), boxes, 1);
}

void present_with_overlay(win::HWND hwnd, const Framebuffer& fb) {
    OverlayState& s = state();
    if (fb.width > 0 && fb.height > 0) {
        const std::vector<OverlayBox>& boxes = s.provider ? boxes_for(hwnd) : s.boxes;
        const std::string& line = line_for(hwnd);
        if ((s.provider && !boxes.empty()) || !line.empty()) {
            s.composed.width = fb.width;
            s.composed.height = fb.height;
            s.composed.pixels = fb.pixels;
            // On the picture itself, inside the bars around it.
            const Window* w = find_window(hwnd);
            const PictureTarget on_picture = part_of(target_of(s.composed), w ? w->picture_area : PictureRect{});
            if (s.provider) draw_overlay_boxes(on_picture, boxes, 1);
            draw_line(on_picture, line, 1);
            backend().present(hwnd, s.composed);
            return;
        }
    }
    backend().present(hwnd, fb);
}

bool overlay_pending(win::HWND hwnd) {
    OverlayState& s = state();
    return !line_for(hwnd).empty() || (s.provider && !boxes_for(hwnd).empty());
}

void draw_overlay_on_screen(win::HWND hwnd, const PictureTarget& screen) {
    const int scale = has_backend() ? backend().scale() : 1;
    if (state().provider) draw_overlay_boxes(screen, boxes_for(hwnd), scale);
    draw_line(screen, line_for(hwnd), scale);
}

void set_overlay_line(win::HWND hwnd, const std::string& text) {
    Window* w = find_window(hwnd);
    // An unchanged text returns before the redraw, so a caller may set the same line repeatedly at
    // little cost.
    if (!w || w->overlay == text) return;
    w->overlay = text;
    refresh_overlay(hwnd);
}

std::string overlay_line(win::HWND hwnd) { return line_for(hwnd); }

// The backend is asked only once one is known to exist; without one the answer is false.
bool overlays_visible() { return has_backend() && backend().shows_overlays(); }

void refresh_overlay(win::HWND hwnd) {
    Window* w = find_window(hwnd);
    // A hidden window is not shown, but a line set on it stays in its entry and appears at its
    // next showing.
    if (!w || w->show == ShowState::hidden || !has_backend()) return;
    // A picture that went straight to the screen is drawn into the framebuffer first: the
    // screen is then made anew from it, with or without the boxes.
    bring_picture_to_framebuffer(*w);
    present_with_overlay(hwnd, w->fb);
}

}  // namespace plat
