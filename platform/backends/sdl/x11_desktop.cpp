// The few things SDL does not tell about an X desktop: whether a window manager runs, what frame
// it draws, and that the connection to the server has gone.
#include "platform/backends/sdl/x11_desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace plat {
namespace {

std::atomic<bool> g_lost{false};

// Xlib calls this when a connection breaks; returning lets the exit handler below decide.
int on_io_error(Display*) {
    g_lost.store(true);
    return 0;
}

// Xlib's own exit handler ends the process from inside the failing call, with the player's work
// unsaved; ours returns, and the display stays dead (Xlib does nothing more on it).
void on_io_exit(Display*, void*) { g_lost.store(true); }

struct XHandles {
    Display* display = nullptr;
    ::Window window = 0;
};

XHandles handles_of(SDL_Window* w) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}

// A property read that a vanished window cannot turn into a fatal protocol error.
int g_trapped_errors = 0;
int trap_error(Display*, XErrorEvent*) {
    ++g_trapped_errors;
    return 0;
}

std::vector<unsigned long> read_cardinals(Display* d, ::Window w, Atom property, Atom type) {
    std::vector<unsigned long> out;
    if (g_lost.load()) return out;
    XSync(d, False);
    g_trapped_errors = 0;
    auto previous = XSetErrorHandler(trap_error);
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count,
                                          &after, &data);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (status == Success && g_trapped_errors == 0 && data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + count);
    }
    if (data) XFree(data);
    return out;
}

std::optional<FrameExtents> extents_of(Display* d, ::Window w) {
    const std::vector<unsigned long> v = read_cardinals(d, w, XInternAtom(d, "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
    if (v.size() != 4) return std::nullopt;
    FrameExtents e;
    e.left = static_cast<int>(v[0]);
    e.right = static_cast<int>(v[1]);
    e.top = static_cast<int>(v[2]);
    e.bottom = static_cast<int>(v[3]);
    return e;
}

}  // namespace

bool on_x11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

DesktopFacts read_desktop(SDL_Window* probe) {
    DesktopFacts facts;
    const XHandles x = handles_of(probe);
    if (!x.display) return facts;
    Display* d = x.display;
    const ::Window root = DefaultRootWindow(d);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // The check window names itself; a stale property left by a manager that ended does not.
    const std::vector<unsigned long> on_root = read_cardinals(d, root, check, XA_WINDOW);
    if (on_root.size() == 1 && on_root[0]) {
        const std::vector<unsigned long> on_child = read_cardinals(d, on_root[0], check, XA_WINDOW);
        facts.window_manager = on_child.size() == 1 && on_child[0] == on_root[0];
    }
    if (!facts.window_manager) return facts;

    const std::vector<unsigned long> supported = read_cardinals(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM);
    const Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    bool can_request = false;
    for (unsigned long a : supported) {
        if (a == full) facts.wm_full_screen = true;
        if (a == request) can_request = true;
    }
    if (!can_request) return facts;

    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = x.window;
    e.xclient.message_type = request;
    e.xclient.format = 32;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    // The manager answers by setting the property on the (still unmapped) window.
    for (int tries = 0; tries < 50 && !facts.frame && !g_lost.load(); ++tries) {
        facts.frame = extents_of(d, x.window);
        if (!facts.frame) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return facts;
}

std::optional<FrameExtents> frame_extents(SDL_Window* window) {
    const XHandles x = handles_of(window);
    if (!x.display) return std::nullopt;
    return extents_of(x.display, x.window);
}

std::optional<unsigned> held_modifiers(SDL_Window* window) {
    const XHandles x = handles_of(window);
    if (!x.display || g_lost.load()) return std::nullopt;
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x_in = 0, y_in = 0;
    unsigned mask = 0;
    if (!XQueryPointer(x.display, DefaultRootWindow(x.display), &root, &child, &root_x, &root_y, &x_in, &y_in,
                       &mask))
        return std::nullopt;
    unsigned held = 0;
    if (mask & ShiftMask) held |= KMOD_LSHIFT;
    if (mask & ControlMask) held |= KMOD_LCTRL;
    if (mask & Mod1Mask) held |= KMOD_LALT;
    return held;
}

void watch_x_connection(SDL_Window* window) {
    const XHandles x = handles_of(window);
    if (x.display) watch_x_display(x.display);
}

void watch_x_display(void* xlib_display) {
    if (!xlib_display) return;
    // The handler is one for the whole process (a toolkit opening its own connection sets its
    // own, so this is called again after it); the exit handler is one per connection.
    XSetIOErrorHandler(on_io_error);
    XSetIOErrorExitHandler(static_cast<Display*>(xlib_display), on_io_exit, nullptr);
}

bool x_connection_lost() { return g_lost.load(); }

}  // namespace plat
