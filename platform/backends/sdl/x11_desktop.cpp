// The few things SDL does not tell about an X desktop: whether a window manager runs, what frame
// it draws, and that the connection to the server has gone.
#include "platform/backends/sdl/x11_desktop.h"

#include "platform/desktop_scale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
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

// A request on a window that has just gone (SDL raising, focusing or iconifying a window that
// was destroyed a moment before) is refused by the server with a protocol error. Xlib's default
// handler ends the process for it, from whatever call noticed, while worker threads still run;
// the refused request did nothing, so the program goes on without it. SDL keeps more than one
// connection; only the file chooser's toolkit has its own way with errors on its connection, and
// keeps it.
Display* g_sdl_display = nullptr;
Display* g_toolkit_display = nullptr;
XErrorHandler g_previous_handler = nullptr;
int on_protocol_error(Display* d, XErrorEvent* e) {
    if (d == g_toolkit_display && g_previous_handler) return g_previous_handler(d, e);
    return 0;
}
void keep_protocol_errors() {
    const XErrorHandler previous = XSetErrorHandler(on_protocol_error);
    if (previous != on_protocol_error) g_previous_handler = previous;
}

void (*g_toolkit_escape)() = nullptr;
void on_toolkit_io_exit(Display*, void*) {
    g_lost.store(true);
    if (g_toolkit_escape) g_toolkit_escape();
}

void watch(Display* d, XIOErrorExitHandler exit_handler) {
    // The handler is one for the whole process (a toolkit opening its own connection sets its
    // own, so this is called again after it); the exit handler is one per connection.
    XSetIOErrorHandler(on_io_error);
    keep_protocol_errors();
    XSetIOErrorExitHandler(d, exit_handler, nullptr);
}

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

std::optional<double> dpi_of_xsettings_manager(Display* d) {
    const Atom selection = XInternAtom(d, ("_XSETTINGS_S" + std::to_string(DefaultScreen(d))).c_str(), False);
    const ::Window owner = XGetSelectionOwner(d, selection);
    if (!owner) return std::nullopt;
    XSync(d, False);
    g_trapped_errors = 0;
    auto previous = XSetErrorHandler(trap_error);
    const Atom property = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(d, owner, property, 0, 65536, False, property, &actual, &format, &count, &after, &data);
    XSync(d, False);
    XSetErrorHandler(previous);
    std::optional<double> dpi;
    if (status == Success && g_trapped_errors == 0 && data && format == 8) dpi = dpi_in_xsettings(data, count);
    if (data) XFree(data);
    return dpi;
}

}  // namespace

std::optional<double> xft_dpi(SDL_Window* window) {
    const XHandles x = handles_of(window);
    if (!x.display || g_lost.load()) return std::nullopt;
    if (auto dpi = dpi_of_xsettings_manager(x.display)) return dpi;
    return dpi_in_resources(XResourceManagerString(x.display));
}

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
    if (x.display) g_sdl_display = x.display;
    if (x.display) watch(x.display, on_io_exit);
}

void watch_toolkit_display(void* xlib_display, void (*escape)()) {
    if (!xlib_display) return;
    g_toolkit_escape = escape;
    if (xlib_display != g_sdl_display) g_toolkit_display = static_cast<Display*>(xlib_display);
    watch(static_cast<Display*>(xlib_display), on_toolkit_io_exit);
}

bool x_connection_lost() { return g_lost.load(); }

}  // namespace plat
