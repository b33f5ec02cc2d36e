/*
 * Builds shapes as closures that return the signed distance from a point to an edge. Constructors
 * capture their numbers by value and combinators take over the closures they are given, so a
 * finished Sdf owns what it needs and can outlive its inputs. Evaluating a combined shape calls
 * its parts for the same point, and gradient samples the result from outside.
 */
#include "sdf.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace skingen {

namespace {

float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

Sdf circle(Vec2 c, float r) {
    return [=](Vec2 p) { return length(sub(p, c)) - r; };
}

Sdf rounded_box(float x0, float y0, float x1, float y1, float radius) {
    const Vec2 centre{(x0 + x1) / 2, (y0 + y1) / 2};
    // The radius comes off the half size here and off the distance at the end, which rounds the
    // corners without moving the edges. For a box from 0 to 10 with radius 2, half is 3, and the
    // middle of the right edge gives qx = 5 - 3 = 2 and a distance of 2 + 0 - 2 = 0.
    const Vec2 half{(x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius};
    return [=](Vec2 p) {
        float qx = std::fabs(p.x - centre.x) - half.x;
        float qy = std::fabs(p.y - centre.y) - half.y;
        float outside = length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Sdf segment(Vec2 a, Vec2 b, float half_width) {
    return [=](Vec2 p) {
        Vec2 pa = sub(p, a), ba = sub(b, a);
        // Clamping holds the nearest point between the ends, which makes the caps round. The ends
        // must differ, as their squared distance is the divisor.
        float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
        return length({pa.x - ba.x * h, pa.y - ba.y * h}) - half_width;
    };
}

Sdf polygon(std::vector<Vec2> v) {
    return [v = std::move(v)](Vec2 p) {
        float d = dot(sub(p, v[0]), sub(p, v[0]));
        float s = 1.0f;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            Vec2 e = sub(v[j], v[i]);
            Vec2 w = sub(p, v[i]);
            float h = std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
            Vec2 b{w.x - e.x * h, w.y - e.y * h};
            d = std::min(d, dot(b, b));
            // An edge that crosses the point's row on one particular side of it flips the sign, so
            // an odd number of crossings means inside, whichever way the points wind. The
            // half-open test on y keeps a shared corner from counting twice.
            bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

Sdf ring(Vec2 c, float r, float half_width) {
    return [=](Vec2 p) { return std::fabs(length(sub(p, c)) - r) - half_width; };
}

Sdf arc(Vec2 c, float r, float half_width, float start_deg, float sweep_deg) {
    constexpr float deg = std::numbers::pi_v<float> / 180.0f;
    const Vec2 a{c.x + r * std::cos(start_deg * deg), c.y + r * std::sin(start_deg * deg)};
    const float end = start_deg + sweep_deg;
    const Vec2 b{c.x + r * std::cos(end * deg), c.y + r * std::sin(end * deg)};
    return [=](Vec2 p) {
        Vec2 q = sub(p, c);
        float ang = std::atan2(q.y, q.x) / deg - start_deg;
        ang = std::fmod(ang, 360.0f);
        // fmod keeps the sign, so negative angles are lifted by a full turn. With start 270 and
        // sweep 180, a point to the right gives 0 - 270 + 360 = 90 and lies within the arc.
        if (ang < 0) ang += 360.0f;
        if (ang <= sweep_deg) return std::fabs(length(q) - r) - half_width;
        return std::min(length(sub(p, a)), length(sub(p, b))) - half_width;
    };
}

Sdf superellipse(Vec2 c, float a, float b, float n) {
    return [=](Vec2 p) {
        float ux = std::fabs(p.x - c.x) / a, uy = std::fabs(p.y - c.y) / b;
        float px = std::pow(ux, n), py = std::pow(uy, n);
        float f = std::pow(px + py, 1.0f / n);
        if (f < 1e-6f) return -std::min(a, b);
        // First-order distance: (f - 1) / |grad f|.
        float k = std::pow(f, 1.0f - n);
        float gx = k * std::pow(ux, n - 1) / a, gy = k * std::pow(uy, n - 1) / b;
        float g = std::sqrt(gx * gx + gy * gy);
        return (f - 1.0f) / std::max(g, 1e-6f);
    };
}

Sdf half_plane(Vec2 n, float c) {
    const float len = length(n);
    return [=](Vec2 p) { return (dot(n, p) - c) / len; };
}

Sdf unite(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::min(a(p), b(p)); };
}

Sdf intersect(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), b(p)); };
}

Sdf intersect_round(Sdf a, Sdf b, float k) {
    return [a = std::move(a), b = std::move(b), k](Vec2 p) {
        float da = a(p), db = b(p);
        // h is 1 where the distances are equal and 0 once they differ by k or more. With k = 4 and
        // both at -1 the result is -1 + 1 = 0, so the corner is cut back. k must be above zero.
        float h = std::max(k - std::fabs(da - db), 0.0f) / k;
        return std::max(da, db) + h * h * k * 0.25f;
    };
}

Sdf subtract(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](Vec2 p) { return std::max(a(p), -b(p)); };
}

Sdf shift(Sdf a, Vec2 by) {
    return [a = std::move(a), by](Vec2 p) { return a({p.x - by.x, p.y - by.y}); };
}

Sdf grow(Sdf a, float by) {
    return [a = std::move(a), by](Vec2 p) { return a(p) - by; };
}

Sdf outline(Sdf a, float half_width) {
    return [a = std::move(a), half_width](Vec2 p) { return std::fabs(a(p)) - half_width; };
}

Vec2 gradient(const Sdf& f, Vec2 p) {
    constexpr float h = 0.25f;
    float gx = f({p.x + h, p.y}) - f({p.x - h, p.y});
    float gy = f({p.x, p.y + h}) - f({p.x, p.y - h});
    // Normalising cancels the step size, so the differences are not divided by 2h. A flat spot
    // yields a zero vector, which callers must expect.
    float len = std::sqrt(gx * gx + gy * gy);
    if (len < 1e-6f) return {0, 0};
    return {gx / len, gy / len};
}

}  // namespace skingen
