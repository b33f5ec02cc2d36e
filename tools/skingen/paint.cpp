/*
 * Paints distance-field shapes and coverage masks onto a canvas. Shape painters clip their bounds,
 * sample the distance at each pixel, negative meaning inside, and pass colour, opacity and dither
 * weight to Image::blend; since each blends over what is there, call order is layer order. Masks
 * are prepared apart from the canvas: dilate and blur return larger masks with the origin moved
 * back to match, and stamp blends the result in.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>

namespace skingen {

namespace {

float smoothstep(float e0, float e1, float x) {
    // The edges may come in descending order, which makes the ramp fall instead of rise;
    // soft_shadow relies on that. They must not be equal.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Box clip(const Image& img, Box b) {
    // A box wholly outside the image ends up with its start at or past its end, so the callers'
    // loops do not run.
    return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, img.width()),
            std::min(b.y1, img.height())};
}

}  // namespace

float coverage(const Sdf& shape, int x, int y) {
    // Distances are never overestimated, so a centre further than a pixel's half-diagonal from
    // the edge decides the whole pixel.
    float d = shape({x + 0.5f, y + 0.5f});
    if (d > 0.75f) return 0.0f;
    if (d < -0.75f) return 1.0f;
    // Near the edge, 16 evenly spaced samples decide, so coverage moves in steps of 1/16: 8
    // samples inside give 0.5.
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (shape({x + (i + 0.5f) / 4.0f, y + (j + 0.5f) / 4.0f}) < 0.0f) ++inside;
    return inside / 16.0f;
}

void fill(Image& img, const Sdf& shape, Box bounds, Rgb colour, float opacity, float dither) {
    Box b = clip(img, bounds);
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            float c = coverage(shape, x, y);
            if (c > 0.0f) img.blend(x, y, colour, c * opacity, dither);
        }
}

void soft_shadow(Image& img, const Sdf& shape, Box bounds, Vec2 offset, float blur_px,
                 Rgb colour, float opacity, float dither) {
    Box b = clip(img, bounds);
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            // Sampling at the point minus the offset moves the shape by the offset. The bounds are
            // not moved, so they must already leave room for the offset and the blur.
            float d = shape({x + 0.5f - offset.x, y + 0.5f - offset.y});
            // With a blur of 4, opacity is zero 4 pixels outside the edge, half on it and full 4
            // pixels inside.
            float a = smoothstep(blur_px, -blur_px, d) * opacity;
            if (a > 0.002f) img.blend(x, y, colour, a, dither);
        }
}

void raised(Image& img, const Sdf& body, Box bounds, const Relief& r) {
    // Towards the light: up and to the left.
    const Vec2 light{-0.6f, -0.8f};
    Box b = clip(img, bounds);
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            float c = coverage(body, x, y);
            if (c <= 0.0f) continue;
            Vec2 p{x + 0.5f, y + 0.5f};
            float t = std::clamp((p.y - r.sheen_y0) / (r.sheen_y1 - r.sheen_y0), 0.0f, 1.0f);
            Rgb col = mix(r.top, r.bottom, t);
            // A partly covered pixel can have its centre just outside; treating that as distance 0
            // gives it the full rim.
            float d = std::min(body(p), 0.0f);
            // The rim fades from 1 at the edge to 0 at bevel_px inside: with a bevel of 2, half a
            // pixel in gives 0.75.
            float rim = std::clamp(1.0f + d / r.bevel_px, 0.0f, 1.0f);
            if (rim > 0.0f) {
                Vec2 n = gradient(body, p);
                float lit = n.x * light.x + n.y * light.y;
                // Flipping the sign swaps the lit and dark sides, so the same shape looks pressed
                // in.
                if (r.inset) lit = -lit;
                float k = rim * r.strength * std::fabs(lit);
                col = mix(col, lit > 0 ? r.light : r.dark, std::min(k, 1.0f));
            }
            img.blend(x, y, col, c, r.dither);
        }
}

void stamp(Image& img, const Mask& mask, int dx, int dy, Rgb colour, float opacity, float dither) {
    for (int j = 0; j < mask.height; ++j)
        for (int i = 0; i < mask.width; ++i) {
            float a = mask.at(i, j) * opacity;
            // No clipping is needed, since blend ignores points outside the image.
            if (a > 0.0f) img.blend(mask.x + dx + i, mask.y + dy + j, colour, a, dither);
        }
}

Mask dilate(const Mask& m, int radius) {
    Mask out{m.x - radius, m.y - radius, m.width + 2 * radius, m.height + 2 * radius, {}};
    out.alpha.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
    for (int j = 0; j < out.height; ++j)
        for (int i = 0; i < out.width; ++i) {
            float best = 0.0f;
            for (int v = -radius; v <= radius; ++v)
                for (int u = -radius; u <= radius; ++u)
                    if (u * u + v * v <= radius * radius + radius)
                        best = std::max(best, m.at(i - radius + u, j - radius + v));
            out.alpha[static_cast<size_t>(j) * out.width + i] = best;
        }
    return out;
}

}  // namespace skingen

namespace skingen {

namespace {

// One box-blur pass along x (dx = 1) or y (dx = 0); the mask has room around it already.
Mask box_pass(const Mask& m, int radius, bool along_x) {
    // Results go into a copy so that the sums read only unblurred neighbours from m.
    Mask out = m;
    const float n = static_cast<float>(2 * radius + 1);
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i) {
            float s = 0.0f;
            for (int k = -radius; k <= radius; ++k) s += along_x ? m.at(i + k, j) : m.at(i, j + k);
            out.alpha[static_cast<size_t>(j) * m.width + i] = s / n;
        }
    return out;
}

}  // namespace

Mask blur(const Mask& m, int radius) {
    // Each of the two rounds spreads ink by radius, so the margin is twice that: radius 3 needs 6
    // pixels on each side.
    const int pad = 2 * radius;
    Mask big{m.x - pad, m.y - pad, m.width + 2 * pad, m.height + 2 * pad, {}};
    big.alpha.assign(static_cast<size_t>(big.width) * big.height, 0.0f);
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i)
            big.alpha[static_cast<size_t>(j + pad) * big.width + (i + pad)] = m.at(i, j);
    // Blurring along x and then y equals a square box at far fewer reads, and the second round
    // turns the flat box into a smoother, tent-shaped falloff.
    for (int pass = 0; pass < 2; ++pass) {
        big = box_pass(big, radius, true);
        big = box_pass(big, radius, false);
    }
    return big;
}

}  // namespace skingen
