// The overlay line drawn onto a window's surface, after the picture and before it is shown.
#pragma once

#include <string>

struct SDL_Surface;

namespace plat {

// Draws `text` in a dark box at the lower left of the surface (unlocked), in its format.
void draw_overlay_line(SDL_Surface* surface, const std::string& text);

}  // namespace plat
