// The overlay line of a window: kept beside its framebuffer, shown by the backend.
#include "platform/overlay.h"

#include "platform/backend.h"
#include "platform/core/windows_table.h"

namespace plat {

void set_overlay_line(win::HWND hwnd, const std::string& text) {
    Window* w = find_window(hwnd);
    if (!w || w->overlay == text) return;
    w->overlay = text;
    if (w->show == ShowState::hidden || !has_backend()) return;
    // Shown again at once: a paused picture gets the line (or loses it) without a new frame.
    bring_picture_to_framebuffer(*w);
    backend().present(hwnd, w->fb);
}

std::string overlay_line(win::HWND hwnd) {
    const Window* w = find_window(hwnd);
    return w ? w->overlay : std::string();
}

bool overlays_visible() { return has_backend() && backend().shows_overlays(); }

}  // namespace plat
