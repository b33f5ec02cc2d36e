// The picture path into windows, and sound streams through the backend.
#include <algorithm>
#include <cstring>

#include "platform/audio_out.h"
#include "platform/core/windows_table.h"
#include "platform/overlay.h"
#include "platform/host.h"

namespace plat {

bool client_size(win::HWND hwnd, int& width, int& height) {
    Window* w = find_window(hwnd);
    if (!w) return false;
    width = w->fb.width;
    height = w->fb.height;
    return true;
}

void present_picture(win::HWND hwnd, const std::uint32_t* pixels, int width, int height, int stride) {
    Window* w = find_window(hwnd);
    if (!w || !pixels || width <= 0 || height <= 0) return;
    Framebuffer& fb = w->fb;
    if (width == fb.width && height == fb.height) {
        for (int y = 0; y < height; ++y)
            std::memcpy(fb.row(y), pixels + static_cast<std::size_t>(y) * stride, sizeof(std::uint32_t) * width);
    } else {
        // Nearest-neighbour fallback when the window changed size under the caller.
        for (int y = 0; y < fb.height; ++y) {
            const std::uint32_t* src = pixels + static_cast<std::size_t>(y * height / fb.height) * stride;
            std::uint32_t* dst = fb.row(y);
            for (int x = 0; x < fb.width; ++x) dst[x] = src[x * width / fb.width];
        }
    }
    w->invalid = false;  // the picture covers the client area
    if (w->show != ShowState::hidden) present_with_overlay(hwnd, fb);
}

bool read_client_pixels(win::HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    Window* w = find_window(hwnd);
    if (!w) return false;
    pixels = w->fb.pixels;
    width = w->fb.width;
    height = w->fb.height;
    return true;
}

std::unique_ptr<AudioStream> open_audio_stream(int rate, int channels) {
    return has_backend() ? backend().open_audio(rate, channels) : nullptr;
}

}  // namespace plat
