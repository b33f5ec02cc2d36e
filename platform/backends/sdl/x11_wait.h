// Waiting on SDL's X connection and on our own wake-ups, without SDL. SDL's wait reads the
// connection several times a call (mostly reads that find nothing), and its wake-up from another
// thread is a message sent through the X server and back. Here the player thread sleeps in one
// poll() on the connection and an eventfd, and SDL is asked for events only when the server has
// sent some.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace plat {

class X11Wait {
public:
    // SDL's connection, as `window` gives it; nullptr when SDL does not run on X11.
    static std::unique_ptr<X11Wait> open(SDL_Window* window);
    ~X11Wait();
    X11Wait(const X11Wait&) = delete;
    X11Wait& operator=(const X11Wait&) = delete;

    // From any thread: the wait returns now, or the next one does at once.
    void wake();

    // Sends what Xlib holds for the server, then sleeps until the server sends something, a wake
    // comes or `timeout_ms` passes (UINT32_MAX: no limit). Returns whether X events may be
    // waiting; false on a wake or the time-out with nothing from the server.
    bool wait(std::uint32_t timeout_ms);

private:
    X11Wait(void* display, int connection, int wake_fd)
        : display_(display), connection_(connection), wake_fd_(wake_fd) {}
    void* display_;
    int connection_;
    int wake_fd_;
    unsigned long flushed_before_ = 0;  // Xlib's next request number at the last flush
};

}  // namespace plat
