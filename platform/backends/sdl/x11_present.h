// Window pictures put on the X server from shared memory (MIT-SHM), without waiting for it.
//
// SDL shows a window surface with a put and then a round trip to the server, every picture. Here
// each window has its own shared image; showing it puts it and sends one cheap request behind
// the put, and nothing waits: the reply to that request says the server has read the image, and
// it is looked for only when the next picture is about to be written there (by then it has long
// come). All this goes over a connection of our own: its replies neither wake the player thread's
// wait on SDL's connection nor leave events behind in a queue that wait does not see.
//
// Nothing here is had when the display is not X11, the server has no MIT-SHM, or the server
// cannot see our memory (a display on another machine): the backend then shows SDL's surface.
#pragma once

#include <cstdint>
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
    X11Image(xcb_connection_t* c, std::uint32_t window, std::uint32_t gc, std::uint8_t depth, int bits_per_pixel,
             int scanline_pad, PixelLayout layout);
    bool usable() const;
    void settle();  // waits (rarely) until the server has read the last put
    bool reshape(int width, int height);

    xcb_connection_t* connection_;
    std::uint32_t window_, gc_;
    std::uint8_t depth_;
    int bits_per_pixel_, scanline_pad_;
    PixelLayout layout_;
    std::unique_ptr<Segment> segment_;
    int width_ = 0, height_ = 0;
    int row_pixels_ = 0;  // the width the server reads each row at (rows padded for the converter)
    int pitch_ = 0;
    unsigned fence_ = 0;  // the request whose reply says the last put was read
    bool fence_pending_ = false;
};

}  // namespace plat
