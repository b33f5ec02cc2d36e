// A line of text over a window's picture (the time line). The backend puts it on top of what the
// window shows; it is never part of the window's pixels, so a capture of the picture never
// holds it.
#pragma once

#include <string>

#include "platform/win.h"

namespace plat {

// Shows `text` over the lower left of the window's client area until it is replaced; "" takes
// it away. The window is shown again at once, with or without it.
void set_overlay_line(win::HWND hwnd, const std::string& text);
// The line over a window now ("" for none).
std::string overlay_line(win::HWND hwnd);
// Whether a line over a picture can be seen at all: false on a backend without a screen (the
// tests', unless a test asks for one).
bool overlays_visible();

}  // namespace plat
