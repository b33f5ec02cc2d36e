// Services of the platform core for devices and drivers: the clock, the player-thread loop hooks,
// and the picture path into a window's client area.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Size of a window's client area; false for no window.
bool client_size(win::HWND hwnd, int& width, int& height);
// Copies an XRGB8888 picture (already at the client size, or scaled to it when not) into the
// window's client area and shows it. Player thread only.
void present_picture(win::HWND hwnd, const std::uint32_t* pixels, int width, int height,
                     int stride_pixels);
// The picture currently shown in a window's client area (XRGB8888, width*height).
bool read_client_pixels(win::HWND hwnd, std::vector<std::uint32_t>& pixels, int& width,
                        int& height);


}  // namespace plat
