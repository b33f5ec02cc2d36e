/*
 * Lends out a window's own surface memory for writing, then releases it and optionally shows it;
 * nothing is kept between the two calls, so unlocking asks the window for its surface again.
 */
#include "platform/backends/sdl/sdl_picture.h"

namespace plat {

bool lock_window_surface(SDL_Window* window, PictureTarget& target) {
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s || !s->format) return false;
    // Alpha formats share a layout with their alpha-less twins, since the colour bits sit in the
    // same places.
    switch (s->format->format) {
        case SDL_PIXELFORMAT_RGB888:
        case SDL_PIXELFORMAT_ARGB8888: target.layout = PixelLayout::xrgb8888; break;
        case SDL_PIXELFORMAT_BGR888:
        case SDL_PIXELFORMAT_ABGR8888: target.layout = PixelLayout::xbgr8888; break;
        case SDL_PIXELFORMAT_RGB565: target.layout = PixelLayout::rgb565; break;
        default: return false;
    }
    // Lock before reading the pixel pointer, which may not be valid earlier. On failure only the
    // layout may have changed.
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    target.pixels = static_cast<std::uint8_t*>(s->pixels);
    target.pitch = s->pitch;
    target.width = s->w;
    target.height = s->h;
    return true;
}

void unlock_window_surface(SDL_Window* window, bool show) {
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s) return;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (show) SDL_UpdateWindowSurface(window);
}

Uint32 sdl_format_of(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::xbgr8888: return SDL_PIXELFORMAT_BGR888;
        case PixelLayout::rgb565: return SDL_PIXELFORMAT_RGB565;
        case PixelLayout::xrgb8888: break;
    }
    // Also catches values outside the enum.
    return SDL_PIXELFORMAT_RGB888;
}

}  // namespace plat
