// Boxes drawn over a window's picture: the selection areas of a menu, outlined with their
// numbers and names; and one line of text (the time). They are drawn on the way to the screen only, so the window's own pixels
// (and every capture taken from the picture) never hold them.
#pragma once

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/win.h"

namespace plat {

// One box in 255ths of the picture, as a disc gives its areas: (x1, y1) upper left, (x2, y2)
// lower right, both inside the box.
struct OverlayBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string label;     // "1", "prev", ...
    bool special = false;  // previous / next / return / default: drawn in their own colour
};

// Asked at every showing of a window while set: fills the boxes to draw over that window's
// picture (none for most windows). With no provider nothing is asked and nothing drawn.
using OverlayProvider = void (*)(win::HWND hwnd, std::vector<OverlayBox>& boxes);
void set_overlay_provider(OverlayProvider provider);
OverlayProvider overlay_provider();

// Shows the window again from its own pixels, with what the provider gives now (after the
// provider's answer changed without a new picture: a toggle, a list without a picture).
void refresh_overlay(win::HWND hwnd);

// Hands a window's client area to the backend, with the overlay when a provider gives boxes.
// Every showing of a window from its framebuffer goes through here.
void present_with_overlay(win::HWND hwnd, const Framebuffer& fb);
// The overlay straight onto the screen's pixels of a window, after a picture was converted
// into them (the framebuffer, and so every capture, stays without it).
void draw_overlay_on_screen(win::HWND hwnd, const PictureTarget& screen);

// Whether anything is to be drawn over a window's picture now (boxes or the line).
bool overlay_pending(win::HWND hwnd);

// Draws the boxes over a picture, scaled to its size: outlines two pixels wide, each label on
// a dark plate inside its box's upper-left corner.
void draw_overlay_boxes(Framebuffer& fb, const std::vector<OverlayBox>& boxes);
// `scale`: the target's pixels to one of the window's (Backend::scale() on the screen's pixels).
void draw_overlay_boxes(const PictureTarget& target, const std::vector<OverlayBox>& boxes, int scale = 1);

// Where a box lies on a picture of that size, in pixels (inclusive corners).
win::RECT overlay_box_rect(const OverlayBox& box, int width, int height);

// A line of text over the lower left of a window's picture (the time line), drawn with the
// boxes on the way to the screen, until it is replaced; "" takes it away. The window is shown
// again at once, with or without it.
void set_overlay_line(win::HWND hwnd, const std::string& text);
// The line over a window now ("" for none).
std::string overlay_line(win::HWND hwnd);
// Whether anything over a picture can be seen at all: false on a backend without a screen (the
// tests', unless a test asks for one).
bool overlays_visible();

}  // namespace plat
