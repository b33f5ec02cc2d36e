// The windows' icon on the desktop: the program icon at 64 x 64 with transparency (icon
// resource 250, drawn by tools/skingen with the same artwork as icon 201 and the icon theme).
#pragma once

#include <SDL.h>

#include <memory>

namespace plat {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Null when the resource is missing or not a 32-bit picture.
SurfacePtr load_window_icon();

}  // namespace plat
