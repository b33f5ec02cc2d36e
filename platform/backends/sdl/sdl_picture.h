// Pictures straight into an SDL window's surface: the memory the window shows, in its own
// format, so a decoded picture is converted once and copied no more.
#pragma once

#include <SDL.h>

#include "platform/host.h"

namespace plat {

// The surface's pixels; false when the window has no surface in a format we write.
bool lock_window_surface(SDL_Window* window, PictureTarget& target);
// Done writing; `show` puts the surface on the screen.
void unlock_window_surface(SDL_Window* window, bool show);

// SDL's name for the pixels of a layout.
Uint32 sdl_format_of(PixelLayout layout);

}  // namespace plat
