// The overlay of boxes over a window's picture, composed into a copy on the way to the backend.
#include "platform/overlay.h"

#include <algorithm>

#include "platform/core/font.h"
#include "platform/core/windows_table.h"

namespace plat {
namespace {

constexpr std::uint32_t kSelectionColour = 0xFFD23C;  // yellow
constexpr std::uint32_t kSpecialColour = 0x3CD2FF;    // cyan
constexpr std::uint32_t kPlateColour = 0x101010;
constexpr int kLabelPoints = 11;

struct OverlayState {
    OverlayProvider provider = nullptr;
    std::vector<OverlayBox> boxes;  // kept from showing to showing, so a frame allocates nothing
    Framebuffer composed;
};

OverlayState& state() {
    static OverlayState s;
    return s;
}

void fill(Framebuffer& fb, int left, int top, int right, int bottom, std::uint32_t rgb) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, fb.width);
    bottom = std::min(bottom, fb.height);
    for (int y = top; y < bottom; ++y) std::fill(fb.row(y) + left, fb.row(y) + std::max(left, right), rgb);
}

}  // namespace

void set_overlay_provider(OverlayProvider provider) { state().provider = provider; }
OverlayProvider overlay_provider() { return state().provider; }

win::RECT overlay_box_rect(const OverlayBox& b, int width, int height) {
    auto scale = [](int v, int size) { return std::clamp(v, 0, 255) * size / 255; };
    win::RECT r;
    r.left = static_cast<int16_t>(std::min(scale(b.x1, width), std::max(width - 1, 0)));
    r.top = static_cast<int16_t>(std::min(scale(b.y1, height), std::max(height - 1, 0)));
    r.right = static_cast<int16_t>(std::clamp(scale(b.x2, width) + 1, r.left + 1, std::max(width, 1)));
    r.bottom = static_cast<int16_t>(std::clamp(scale(b.y2, height) + 1, r.top + 1, std::max(height, 1)));
    return r;
}

void draw_overlay_boxes(Framebuffer& fb, const std::vector<OverlayBox>& boxes) {
    constexpr int t = 2;  // outline width
    for (const OverlayBox& b : boxes) {
        const win::RECT r = overlay_box_rect(b, fb.width, fb.height);
        const std::uint32_t c = b.special ? kSpecialColour : kSelectionColour;
        fill(fb, r.left, r.top, r.right, std::min<int>(r.top + t, r.bottom), c);
        fill(fb, r.left, std::max<int>(r.bottom - t, r.top), r.right, r.bottom, c);
        fill(fb, r.left, r.top, std::min<int>(r.left + t, r.right), r.bottom, c);
        fill(fb, std::max<int>(r.right - t, r.left), r.top, r.right, r.bottom, c);
        if (b.label.empty()) continue;
        const TextSize size = measure_text(b.label, kLabelPoints, true);
        const int px = r.left + t, py = r.top + t;
        const int pr = std::min<int>(px + size.width + 4, r.right - t), pb = std::min<int>(py + size.height, r.bottom - t);
        if (pr <= px || pb <= py) continue;
        fill(fb, px, py, pr, pb, kPlateColour);
        const win::RECT clip{static_cast<int16_t>(px), static_cast<int16_t>(py), static_cast<int16_t>(pr),
                             static_cast<int16_t>(pb)};
        draw_text(fb, px + 2, py, b.label, c, clip, kLabelPoints, true);
    }
}

void present_with_overlay(win::HWND hwnd, const Framebuffer& fb) {
    OverlayState& s = state();
    if (s.provider) {
        s.boxes.clear();
        s.provider(hwnd, s.boxes);
        if (!s.boxes.empty() && fb.width > 0 && fb.height > 0) {
            s.composed.width = fb.width;
            s.composed.height = fb.height;
            s.composed.pixels = fb.pixels;
            draw_overlay_boxes(s.composed, s.boxes);
            backend().present(hwnd, s.composed);
            return;
        }
    }
    backend().present(hwnd, fb);
}

void refresh_overlay(win::HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w || w->show == ShowState::hidden || !has_backend()) return;
    present_with_overlay(hwnd, w->fb);
}

}  // namespace plat
