// Drawing onto the canvas: anti-aliased fills, soft drop shadows, raised (bevelled) bodies and
// coverage masks such as rendered text.
#pragma once

#include <vector>

#include "image.h"
#include "sdf.h"

namespace skingen {

// Fraction of pixel (x, y) inside the shape, from 4 x 4 samples.
float coverage(const Sdf& shape, int x, int y);

void fill(Image& img, const Sdf& shape, Box bounds, Rgb colour, float opacity = 1.0f,
          float dither = 0.0f);

void soft_shadow(Image& img, const Sdf& shape, Box bounds, Vec2 offset, float blur_px,
                 Rgb colour, float opacity, float dither);

// A body lit from the upper left: its rim brightens where it faces the light and darkens where it
// faces away. An inset body is lit the other way round, as a pressed button or a hollow.
struct Relief {
    Rgb top, bottom;          // body colour at sheen_y0 and sheen_y1
    float sheen_y0 = 0, sheen_y1 = 1;
    Rgb light, dark;          // rim colours
    float bevel_px = 2.0f;
    float strength = 1.0f;
    bool inset = false;
    float dither = 0.0f;
};

void raised(Image& img, const Sdf& body, Box bounds, const Relief& relief);

// A coverage mask, positioned in canvas pixels.
struct Mask {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<float> alpha;

    float at(int i, int j) const {
        if (i < 0 || j < 0 || i >= width || j >= height) return 0.0f;
        return alpha[static_cast<size_t>(j) * width + i];
    }
};

// Lays the mask over the canvas, moved by (dx, dy).
void stamp(Image& img, const Mask& mask, int dx, int dy, Rgb colour, float opacity = 1.0f,
           float dither = 0.0f);

// Grows the mask by radius pixels (the maximum over a disc), for outlines around text.
Mask dilate(const Mask& mask, int radius);

// Softens the mask with a box blur of the given radius, applied twice (close to a Gaussian).
Mask blur(const Mask& mask, int radius);

}  // namespace skingen
