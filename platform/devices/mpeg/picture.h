// The picture path of the MPEG driver: each shown frame is converted once, straight to the
// size of the window's client area, and handed to the platform. The last frame is kept so it
// can be shown again (a new window, a resize) or saved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/mpeg/av_ptr.h"
#include "platform/win.h"

namespace plat::mpeg {

class Picture {
public:
    // Player thread only.
    void set_window(win::HWND hwnd);
    win::HWND window() const { return hwnd_; }
    // The width the picture is shown at when the window has its size (the pixel aspect).
    void set_display_width(int width) { display_width_ = width; }

    // Shows a frame (keeps a reference to it).
    void show(const AVFrame* frame);
    void repaint();
    // The window's client area is no longer the size the picture was last shown at.
    bool window_resized() const;
    void clear();
    bool has_frame() const { return last_ != nullptr; }
    // The last frame at its display size, XRGB8888.
    bool snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height);

private:
    bool convert(const AVFrame* frame, int width, int height, std::vector<std::uint32_t>& out);

    win::HWND hwnd_ = 0;
    int display_width_ = 0;
    FramePtr last_;
    SwsPtr sws_;
    std::vector<std::uint32_t> pixels_;
    int shown_width_ = 0, shown_height_ = 0;
};

}  // namespace plat::mpeg
