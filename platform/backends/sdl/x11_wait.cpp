#include "platform/backends/sdl/x11_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plat {

std::unique_ptr<X11Wait> X11Wait::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* d = info.info.x11.display;
    if (!d) return nullptr;
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) return nullptr;
    return std::unique_ptr<X11Wait>(new X11Wait(d, ConnectionNumber(d), wake_fd));
}

X11Wait::~X11Wait() { close(wake_fd_); }

void X11Wait::wake() {
    const std::uint64_t one = 1;
    // A full counter (it never is) already wakes the waiter.
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool X11Wait::wait(std::uint32_t timeout_ms) {
    Display* d = static_cast<Display*>(display_);
    // Replies read on the way can bring events with them: they are in Xlib's queue or xcb's
    // already and the socket shows nothing. XFlush sends what Xlib holds and moves what xcb
    // holds into Xlib's queue, but reads the socket twice to do it. Both can only be there after
    // a request (a reply is waited for only after one), so with no new request since the last
    // flush there is nothing to send or move, and Xlib's own queue is all there is to look at.
    if (XNextRequest(d) != flushed_before_) {
        XFlush(d);
        flushed_before_ = XNextRequest(d);
    }
    if (XEventsQueued(d, QueuedAlready) > 0) return true;
    pollfd fds[2] = {{connection_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int timeout = timeout_ms == UINT32_MAX ? -1 : static_cast<int>(std::min<std::uint32_t>(timeout_ms, 0x7FFFFFFF));
    int got;
    do {
        got = poll(fds, 2, timeout);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    if (fds[1].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
    }
    // A hung-up or failed connection is for Xlib to find and report.
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace plat
