// The picture path into windows, and sound streams through the backend.
#include <algorithm>
#include <cstring>

#include "platform/audio_out.h"
#include "platform/core/windows_table.h"
#include "platform/overlay.h"
#include "platform/host.h"

namespace plat {

namespace {
int screen_scale() { return has_backend() ? backend().scale() : 1; }
}  // namespace

bool client_size(win::HWND hwnd, int& width, int& height) {
    Window* w = find_window(hwnd);
    if (!w) return false;
    // While the client area keeps its size, the size the last picture was drawn at (the
    // framebuffer's when the screen's pixels could not be had): no new picture is asked for.
    if (w->fb.width == w->drawn_fb_width && w->fb.height == w->drawn_fb_height) {
        width = w->drawn_width;
        height = w->drawn_height;
        return true;
    }
    // A picture is drawn at the screen's own resolution.
    const int s = screen_scale();
    width = w->fb.width * s;
    height = w->fb.height * s;
    return true;
}

void present_picture(win::HWND hwnd, const std::uint32_t* pixels, int width, int height, int stride) {
    Window* w = find_window(hwnd);
    if (!w || !pixels || width <= 0 || height <= 0) return;
    Framebuffer& fb = w->fb;
    w->picture_behind = false;
    if (width == fb.width && height == fb.height) {
        // Rows are copied one at a time because stride, counted in pixels and not bytes, may be
        // larger than width.
        for (int y = 0; y < height; ++y)
            std::memcpy(fb.row(y), pixels + static_cast<std::size_t>(y) * stride, sizeof(std::uint32_t) * width);
    } else {
        // Nearest-neighbour fallback when the window changed size under the caller.
        for (int y = 0; y < fb.height; ++y) {
            // Scales by integer division: with a picture 50 rows high and a framebuffer of 100,
            // row 75 reads source row 75 * 50 / 100 = 37.
            const std::uint32_t* src = pixels + static_cast<std::size_t>(y * height / fb.height) * stride;
            std::uint32_t* dst = fb.row(y);
            for (int x = 0; x < fb.width; ++x) dst[x] = src[x * width / fb.width];
        }
    }
    w->invalid = false;  // the picture covers the client area
    if (w->show != ShowState::hidden) present_with_overlay(hwnd, fb);
}

PictureTarget framebuffer_target(Framebuffer& fb) {
    PictureTarget t;
    t.pixels = reinterpret_cast<std::uint8_t*>(fb.pixels.data());
    t.pitch = fb.width * 4;
    t.width = fb.width;
    t.height = fb.height;
    t.layout = PixelLayout::xrgb8888;
    return t;
}

void bring_picture_to_framebuffer(Window& w) {
    if (!w.picture_behind) return;
    w.picture_behind = false;
    if (w.picture && w.fb.width > 0 && w.fb.height > 0) w.picture->draw_picture(framebuffer_target(w.fb));
}

namespace {
bool screen_locked = false;  // begin_picture() handed out the backend's pixels
PictureTarget locked_screen;  // ... these, for the overlay drawn over the picture
}

bool begin_picture(win::HWND hwnd, PictureTarget& target) {
    Window* w = find_window(hwnd);
    if (!w || w->fb.width <= 0 || w->fb.height <= 0) return false;
    screen_locked = false;
    const int s = screen_scale();
    w->drawn_fb_width = w->fb.width;
    w->drawn_fb_height = w->fb.height;
    if (w->show != ShowState::hidden && backend().lock_screen_pixels(hwnd, target)) {
        if (target.width == w->fb.width * s && target.height == w->fb.height * s) {
            screen_locked = true;
            locked_screen = target;
            w->drawn_width = target.width;
            w->drawn_height = target.height;
            return true;
        }
        backend().unlock_screen_pixels(hwnd, false);  // the screen lags behind a resize
    }
    target = framebuffer_target(w->fb);
    w->drawn_width = target.width;
    w->drawn_height = target.height;
    return true;
}

PictureTarget part_of(const PictureTarget& target, const PictureRect& area) {
    if (area.width <= 0 || area.height <= 0) return target;
    PictureTarget t = target;
    const int bpp = target.layout == PixelLayout::rgb565 ? 2 : 4;
    t.pixels += static_cast<std::ptrdiff_t>(area.y) * target.pitch + static_cast<std::ptrdiff_t>(area.x) * bpp;
    t.width = area.width;
    t.height = area.height;
    return t;
}

void end_picture(win::HWND hwnd, PictureSource* source, const PictureRect& area) {
    Window* w = find_window(hwnd);
    if (!w) return;
    w->invalid = false;  // the picture covers the client area
    w->picture = source;
    w->picture_area = area;
    if (screen_locked) {
        screen_locked = false;
        // The area was on the screen's pixels; the window keeps it in its own.
        if (const int s = screen_scale(); s > 1)
            w->picture_area = {area.x / s, area.y / s, area.width / s, area.height / s};
        draw_overlay_on_screen(hwnd, part_of(locked_screen, area));
        backend().unlock_screen_pixels(hwnd, true);
        w->picture_behind = source != nullptr;
        return;
    }
    w->picture_behind = false;
    if (w->show != ShowState::hidden) present_with_overlay(hwnd, w->fb);
}

bool show_yuv_picture(win::HWND hwnd, const YuvPicture& picture, PictureSource* source, const PictureRect& area) {
    Window* w = find_window(hwnd);
    if (!w || w->show == ShowState::hidden || w->fb.width <= 0 || w->fb.height <= 0) return false;
    // What is drawn over a picture is drawn on its pixels: those pictures take the other way.
    if (overlay_pending(hwnd) || !backend().present_yuv(hwnd, picture, area)) return false;
    w->invalid = false;  // the picture covers the client area
    w->picture = source;
    w->picture_area = area;
    w->picture_behind = source != nullptr;
    return true;
}

bool read_client_pixels(win::HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    Window* w = find_window(hwnd);
    if (!w) return false;
    bring_picture_to_framebuffer(*w);
    pixels = w->fb.pixels;
    width = w->fb.width;
    height = w->fb.height;
    return true;
}

// Returns null when there is no backend, so callers must be ready to run without sound.
std::unique_ptr<AudioStream> open_audio_stream(int rate, int channels) {
    return has_backend() ? backend().open_audio(rate, channels) : nullptr;
}

}  // namespace plat
