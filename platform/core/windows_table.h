// The core's own records of classes, windows and their framebuffers (player thread only).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/win.h"

namespace plat {

struct WindowClass {
    win::WNDCLASS wc;
    std::string name;
};

struct Window {
    win::HWND hwnd = 0;
    const WindowClass* cls = nullptr;
    win::WNDPROC proc = nullptr;
    std::string title;
    win::DWORD style = 0;
    win::HWND owner = 0;      // a box's owner (the hWndParent of CreateWindow)
    win::RECT rect;           // window rectangle on the screen
    win::RECT restore_rect;   // the rectangle to go back to from minimised / maximised
    ShowState show = ShowState::hidden;
    Framebuffer fb;           // the client area
    bool invalid = false;     // part of the client area waits for WM_PAINT
    bool erase = false;
    win::RECT invalid_rect;
    bool dirty = false;       // drawn since last presented
    // The last picture went straight to the screen; the framebuffer gets it from its source
    // before it is read, drawn into or presented.
    PictureSource* picture = nullptr;
    bool picture_behind = false;
    PictureRect picture_area;  // where that picture lies in the client area (empty: all of it)
    // The size the last picture was drawn at (the screen's pixels or the framebuffer's), and the
    // framebuffer's size then: a picture is drawn anew only when the client area changes.
    int drawn_width = 0, drawn_height = 0;
    int drawn_fb_width = -1, drawn_fb_height = -1;
    bool destroying = false;
    std::string overlay;      // a line over the picture, shown by the backend (platform/overlay.h)
};

struct Frame {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Frame and caption of a style: what lies between the window rectangle and the client area.
Frame frame_for_style(win::DWORD style);

Window* find_window(win::HWND hwnd);
std::vector<win::HWND>& z_order();  // top first
WindowView view_of(const Window& w);
void notify_backend_changed(Window& w);
// The client rectangle on the screen.
win::RECT client_screen_rect(const Window& w);
void resize_framebuffer(Window& w);

// Draws a picture that went straight to the screen into the framebuffer, if it is behind.
void bring_picture_to_framebuffer(Window& w);

// Presents every window drawn into since the last pass.
void present_dirty_windows();
void mark_dirty(win::HWND hwnd);

void reset_windows();

}  // namespace plat
