// The default font: DejaVu Sans through SDL2_ttf, rendered into framebuffers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/backend.h"

namespace plat {

struct TextSize {
    int width = 0;
    int height = 0;
};

// Size of a text in the font of `point_size` (0: the default font).
TextSize measure_text(std::string_view text, int point_size = 0, bool bold = false);
// Draws text with its top-left corner at (x, y), blended over what is there, clipped to `clip`.
void draw_text(Framebuffer& fb, int x, int y, std::string_view text, std::uint32_t rgb,
               const win::RECT& clip, int point_size = 0, bool bold = false);

}  // namespace plat
