// Services of the platform core for devices and drivers: the clock, the player-thread loop hooks,
// and the picture path into a window's client area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_fit.h"
#include "platform/win.h"

namespace plat {

// Milliseconds of the platform clock (the SDL clock in the program, virtual in tests).
std::uint32_t now_ms();

// A device's work on the player thread (showing a frame when it is due). Every message loop,
// modal ones included, calls run() when next_due_ms() has come, and sleeps no longer than that.
class LoopHook {
public:
    virtual ~LoopHook() = default;
    // The clock time at which run() is wanted; UINT32_MAX for "only when woken".
    virtual std::uint32_t next_due_ms(std::uint32_t now) = 0;
    virtual void run(std::uint32_t now) = 0;
};
void add_loop_hook(LoopHook* hook);
void remove_loop_hook(LoopHook* hook);
// Safe from any thread: the loop wakes and asks every hook again.
void wake_player_thread();

// Size of a window's client area in the pixels a picture is drawn at (the screen's, which may
// be larger than the skin's: see Backend::scale()); false for no window.
bool client_size(win::HWND hwnd, int& width, int& height);
// A window's client area as memory to convert a picture straight into: the backend's own
// pixels on the screen where it has them, else the window's framebuffer (XRGB8888).
enum class PixelLayout { xrgb8888, xbgr8888, rgb565 };
struct PictureTarget {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;  // bytes from one row to the next
    int width = 0, height = 0;
    PixelLayout layout = PixelLayout::xrgb8888;
};

// Whoever put a picture straight on the screen draws it again into the framebuffer when the
// platform reads or paints the window (captures, boxes, the player's own drawing): the
// framebuffer stays the truth for everything else.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual void draw_picture(const PictureTarget& target) = 0;
};

// A picture in two steps, player thread only: begin_picture() gives the client area's memory
// (false: no window or an empty client area), end_picture() shows what was written there;
// `source` can draw it again later. The same source in every call for one window.
// `area` is where the picture lies in the client area (black bars around it); what is drawn
// over the picture (the selection areas) is placed on it.
bool begin_picture(win::HWND hwnd, PictureTarget& target);
void end_picture(win::HWND hwnd, PictureSource* source, const PictureRect& area);
// The part of a target that a rectangle covers (all of it for an empty rectangle).
PictureTarget part_of(const PictureTarget& target, const PictureRect& area);
// A decoded 4:2:0 picture (limited range) for a backend that scales and converts it itself.
struct YuvPicture {
    const std::uint8_t* planes[3] = {};
    int pitches[3] = {};
    int width = 0, height = 0;
    bool bt709 = false;  // the colour matrix: BT.709, else BT.601
};
// Shows a picture at `area` of the client area (black around it) where the backend puts
// pictures on the GPU; false where it does not, or while something is drawn over the picture
// (the caller then converts it itself through begin_picture()). Player thread only.
bool show_yuv_picture(win::HWND hwnd, const YuvPicture& picture, PictureSource* source, const PictureRect& area);
// A source going away: windows that still need it get their picture into the framebuffer now.
void forget_picture_source(PictureSource* source);

// Copies an XRGB8888 picture (already at the client size, or scaled to it when not) into the
// window's client area and shows it. Player thread only.
void present_picture(win::HWND hwnd, const std::uint32_t* pixels, int width, int height,
                     int stride_pixels);
// The picture currently shown in a window's client area (XRGB8888, width*height).
bool read_client_pixels(win::HWND hwnd, std::vector<std::uint32_t>& pixels, int& width,
                        int& height);


}  // namespace plat
