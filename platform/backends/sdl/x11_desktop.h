// What the X server and its window manager tell us, and the watch on the connection to it.
// Nothing here runs on a display that is not X11 (SDL's Wayland or offscreen drivers).
#pragma once

#include <optional>

struct SDL_Window;

namespace plat {

// The frame a window manager draws around a decorated window, in pixels.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

struct DesktopFacts {
    bool window_manager = false;        // a window manager runs (_NET_SUPPORTING_WM_CHECK)
    bool wm_full_screen = false;        // it knows the full-screen state (_NET_WM_STATE_FULLSCREEN)
    std::optional<FrameExtents> frame;  // what it draws around a resizable decorated window
};

// Whether SDL runs on X11.
bool on_x11();

// Asks the server about its window manager. `probe` is a hidden, decorated, resizable window of
// ours: the manager is asked to tell the frame it would give it (_NET_REQUEST_FRAME_EXTENTS).
DesktopFacts read_desktop(SDL_Window* probe);

// The frame the window manager has put around one of our shown windows, when it says.
std::optional<FrameExtents> frame_extents(SDL_Window* window);

// The desktop's dots per inch for fonts (Xft/DPI of the XSETTINGS manager, else Xft.dpi of the
// X resources); nothing when neither says.
std::optional<double> xft_dpi(SDL_Window* window);

// The modifier keys (KMOD_SHIFT, KMOD_CTRL, KMOD_ALT bits) held at this moment, as the server
// knows them. SDL learns them from its own windows' key events only, so after another
// toolkit's window had the keyboard (the file chooser) its idea of them is stale.
std::optional<unsigned> held_modifiers(SDL_Window* window);

// From now on a lost connection to the X server (the server ended, the network went) is noted
// instead of ending the process inside Xlib; every later call on that connection does nothing.
// `window` gives SDL's connection, which SDL survives.
void watch_x_connection(SDL_Window* window);
// The same for a toolkit's own connection (the file chooser's). A toolkit cannot go on inside a
// call whose connection broke, so `escape` is called there instead of returning; it must not
// return (it jumps back to where the toolkit was called).
void watch_toolkit_display(void* xlib_display, void (*escape)());
bool x_connection_lost();

}  // namespace plat
