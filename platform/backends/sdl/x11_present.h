// Window pictures put on the X server from shared memory (MIT-SHM), without waiting for it.
//
// SDL shows a window surface with a put and then a round trip to the server, every picture. Here
// each window has one shared image, written and put, and nothing waits: behind every put goes
// one cheap request whose reply says the server has read it, and it is looked for only when the
// image is about to be written again (a picture later, by when it has long come). All this goes
// over a connection of our own: its replies neither wake the player thread's wait on SDL's
// connection nor leave events behind in a queue that wait does not see.
//
// Nothing here is had when the display is not X11, the server has no MIT-SHM, or the server
// cannot see our memory (a display on another machine): the backend then shows SDL's surface.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "platform/host.h"

struct SDL_Window;
struct xcb_connection_t;

namespace plat {

class X11Image;

class X11Present {
public:
    // A connection to the server `window` is on; nullptr when pictures cannot go this way.
    static std::unique_ptr<X11Present> open(SDL_Window* window);
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    // The image for one of our windows; nullptr when its pixels are not of a kind we write
    // (the image lives no longer than this).
    std::unique_ptr<X11Image> image_for(SDL_Window* window);
    // Whether the server offers an extension (DRI3: it renders on a GPU).
    bool server_has(const char* extension);

private:
    explicit X11Present(xcb_connection_t* c) : connection_(c) {}
    xcb_connection_t* connection_;
};

class X11Image {
public:
    ~X11Image();
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // Memory for the next picture of width x height (made anew when the size changed), once the
    // server has read the last one out of it; false when there is none to be had (the connection
    // broke, the memory could not be shared).
    bool begin(int width, int height, PictureTarget& target);
    // Puts what was written on the window and returns at once.
    void show();

private:
    friend class X11Present;
    struct Segment;
    // An image taken in turn. Every picture is written whole, so which one holds the last
    // picture does not matter to the caller.
    struct Slot {
        std::unique_ptr<Segment> segment;
        int width = 0, height = 0;
        int row_pixels = 0;  // the width the server reads each row at (rows padded for the converter)
        int pitch = 0;
        unsigned put = 0;          // the request that put it last
        bool put_unread = false;  // ... and the server may not have read it yet
    };
    // One: a second would save one read of a reply every other picture, for another image's
    // memory (3 MiB full screen); the wait for the server is all but never felt at 25 or 30
    // pictures a second.
    static constexpr int kSlots = 1;

    X11Image(xcb_connection_t* c, std::uint32_t window, std::uint32_t gc, std::uint8_t depth, int bits_per_pixel,
             int scanline_pad, PixelLayout layout);
    bool usable() const;
    void send_fence();
    void settle(Slot& slot);  // waits (rarely) until the server has read the slot's last put
    bool reshape(Slot& slot, int width, int height);

    xcb_connection_t* connection_;
    std::uint32_t window_, gc_;
    std::uint8_t depth_;
    int bits_per_pixel_, scanline_pad_;
    PixelLayout layout_;
    Slot slots_[kSlots];
    int current_ = -1;  // the slot begin() handed out last
    int puts_since_fence_ = 0;
    // Requests sent behind puts whose replies have not been read, oldest first: a reply says the
    // server has read every put before its request.
    std::deque<unsigned> fences_;
};

}  // namespace plat
