// Icon 201: the panel's look in 32 x 32, a disc on a dark button with the green play mark.
// The same drawing at any size with a transparent surround gives the desktop's icons; the SVG
// draws the same shapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace skingen {

constexpr int kIconSize = 32;

// The icon at size x size pixels over the given background (the skin's cream for icon 201).
Image draw_icon(int size, Rgb background);
Image draw_icon();

// Straight (not premultiplied) RGBA, top row first.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
// The icon with its surround transparent: drawn over black and over white, the difference
// between the two is how much of the background shows through each pixel.
RgbaImage draw_icon_rgba(int size);

// The icon as an SVG document of the same shapes, on a 32 x 32 view box.
std::string icon_svg();

}  // namespace skingen
