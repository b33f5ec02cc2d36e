// Signed distance functions in pixel coordinates (pixel (x, y) covers [x, x+1) x [y, y+1); y grows
// downwards). Negative inside. Shapes are combined with min/max, so distances are exact near edges
// and a safe bound further away, which is all the painter needs for anti-aliasing and bevels.
#pragma once

#include <functional>
#include <vector>

namespace skingen {

struct Vec2 {
    float x = 0, y = 0;
};

using Sdf = std::function<float(Vec2)>;

Sdf circle(Vec2 centre, float radius);
// A rectangle by its edges, corners rounded by radius.
Sdf rounded_box(float x0, float y0, float x1, float y1, float radius);
// A stroke from a to b with round caps.
Sdf segment(Vec2 a, Vec2 b, float half_width);
Sdf polygon(std::vector<Vec2> points);
Sdf ring(Vec2 centre, float radius, float half_width);
// Part of a ring from start_deg sweeping sweep_deg clockwise on screen (0 = right, 90 = down),
// with round caps.
Sdf arc(Vec2 centre, float radius, float half_width, float start_deg, float sweep_deg);
// |dx/a|^n + |dy/b|^n = 1: a rounded square for n around 3.
Sdf superellipse(Vec2 centre, float a, float b, float n);
// The side of the line n.p = c where n.p < c (n need not be normalised).
Sdf half_plane(Vec2 normal, float c);

Sdf unite(Sdf a, Sdf b);
Sdf intersect(Sdf a, Sdf b);
// Intersection with its corners rounded over about k pixels.
Sdf intersect_round(Sdf a, Sdf b, float k);
Sdf subtract(Sdf a, Sdf b);
Sdf shift(Sdf a, Vec2 by);
Sdf grow(Sdf a, float by);
// Stroke along the outline of a.
Sdf outline(Sdf a, float half_width);

Vec2 gradient(const Sdf& f, Vec2 p);

}  // namespace skingen
