// The line is drawn with the platform's own font into a small framebuffer, then blitted: SDL
// converts it to whatever format the window's surface has.
#include "platform/backends/sdl/overlay_line.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/font.h"

namespace plat {
namespace {

constexpr int kPad = 6;        // around the text, inside the box
constexpr int kMargin = 12;    // from the picture's edges
constexpr int kPointSize = 16;

}  // namespace

void draw_overlay_line(SDL_Surface* surface, const std::string& text) {
    if (!surface || text.empty()) return;
    const TextSize size = measure_text(text, kPointSize, true);
    const int w = std::min(size.width + 2 * kPad, surface->w - 2 * kMargin);
    const int h = std::min(size.height + 2 * kPad, surface->h - 2 * kMargin);
    if (w <= 0 || h <= 0) return;
    Framebuffer box;
    box.resize(w, h);
    std::fill(box.pixels.begin(), box.pixels.end(), 0x101010u);
    draw_text(box, kPad, kPad, text, 0xFFFFFFu, win::RECT{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)},
              kPointSize, true);
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(box.pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    if (!from) return;
    SDL_Rect to{kMargin, surface->h - kMargin - h, w, h};
    SDL_BlitSurface(from, nullptr, surface, &to);
    SDL_FreeSurface(from);
}

}  // namespace plat
