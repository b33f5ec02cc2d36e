// The picture path of the MPEG driver: each shown frame goes to the GPU as it was decoded where
// the backend puts pictures there, else it is converted once, straight into the window's pixels
// on the screen (in the screen's own format); either way at the largest size that keeps the
// picture's shape in the client area, with black bars around it. The last frame is kept so
// it can be shown again (a new window, a resize), drawn into the window's framebuffer when the
// platform needs it there, or saved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/scaler.h"
#include "platform/host.h"
#include "platform/win.h"

namespace plat::mpeg {

class Picture final : public PictureSource {
public:
    Picture() = default;
    ~Picture() override;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Player thread only.
    void set_window(win::HWND hwnd);
    win::HWND window() const { return hwnd_; }
    // The width the picture is shown at when the window has its size (the pixel aspect).
    void set_display_width(int width) { display_width_ = width; }

    // Shows a frame, and keeps it.
    void show(FramePtr frame);
    void repaint();
    // The window's client area is no longer the size the picture was last shown at.
    bool window_resized() const;
    void clear();
    bool has_frame() const { return last_ != nullptr; }
    // The last frame at its display size, XRGB8888.
    bool snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height);

    // PictureSource: the last frame into the window's framebuffer.
    void draw_picture(const PictureTarget& target) override;

private:
    PictureRect draw(const PictureTarget& target, Scaler& scaler);
    // The last frame through the backend's GPU, where it has one.
    bool show_on_gpu();

    win::HWND hwnd_ = 0;
    int display_width_ = 0;
    FramePtr last_;
    Scaler to_screen_, to_framebuffer_, to_snapshot_;
    int shown_width_ = 0, shown_height_ = 0;
};

}  // namespace plat::mpeg
