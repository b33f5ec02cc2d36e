// The SDL backend on a real X server: a request that the server refuses (a window gone a moment
// before) does not end the program, as Xlib's own handler would.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/backends/sdl/sdl_backend.h"

int main() {
    if (!std::getenv("DISPLAY")) {
        std::puts("no X display: skipped");
        return 77;
    }
    std::string error;
    std::unique_ptr<plat::Backend> backend = plat::make_sdl_backend(error);
    if (!backend) {
        std::printf("FAIL the backend did not start: %s\n", error.c_str());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        std::puts("not an X11 display: skipped");
        return 77;
    }
    // A window on SDL's connection (and on a second one, as SDL keeps for some requests),
    // destroyed, then raised, focused and iconified as SDL does with its windows: each request
    // is refused with BadWindow.
    Display* second = XOpenDisplay(nullptr);
    for (Display* display : {info.info.x11.display, second}) {
        if (!display) continue;
        const ::Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
        XDestroyWindow(display, gone);
        XSync(display, False);
        XRaiseWindow(display, gone);
        XSetInputFocus(display, gone, RevertToParent, CurrentTime);
        XIconifyWindow(display, gone, DefaultScreen(display));
        XSync(display, False);
    }
    if (second) XCloseDisplay(second);
    std::puts("ok   refused requests on a window that is gone leave the program running");
    SDL_DestroyWindow(window);
    return 0;
}
