/*
 * Produces one icon design by two routes: shapes painted onto a pixel canvas, and SVG text with
 * the same geometry. Both take the disc centre, the play triangle and the mixed colours from
 * shared definitions, but the radii, widths and angles are written out in each, so a change to one
 * route must be repeated in the other. Transparent icons come from running the pixel route twice
 * over different backgrounds and comparing the results.
 */
#include "icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "paint.h"
#include "palette.h"

namespace skingen {

using skin::rgb;

namespace {

// Shapes are laid out on the 32-pixel grid of icon 201; other sizes scale the distance field.
Sdf scaled(Sdf f, float k) {
    if (k == 1.0f) return f;
    // The point is divided by k to reach the 32-pixel grid, and the distance is multiplied by k so
    // that it is in output pixels again, which the edge smoothing needs. At size 64, k is 2: the
    // point (30, 30) samples (15, 15), and a grid distance of 0.5 returns as 1. The lambda owns
    // its copy of f, so it may outlive the argument.
    return [f, k](Vec2 p) { return f({p.x / k, p.y / k}) * k; };
}

const Vec2 kDiscCentre{14.5f, 14.5f};
const std::vector<Vec2> kPlayMark{{17.6f, 16.4f}, {28.4f, 22.8f}, {17.6f, 29.2f}};

Rgb body_top() { return mix(rgb(skin::Walnut), rgb(skin::Bronze), 0.35f); }
Rgb groove() { return mix(rgb(skin::Cream), rgb(skin::Camel), 0.45f); }

}  // namespace

Image draw_icon(int size, Rgb background) {
    const float k = static_cast<float>(size) / kIconSize;
    Image img(size, size, background, 0.0f);
    Box all = img.bounds();
    Sdf body = scaled(rounded_box(1.0f, 1.0f, 31.0f, 31.0f, 7.0f), k);
    Relief r;
    r.top = body_top();
    r.bottom = rgb(skin::Ebony);
    // These lengths do not pass through scaled, so they take the factor k here; strength is a
    // ratio and stays the same at every size.
    r.sheen_y0 = 1 * k;
    r.sheen_y1 = 31 * k;
    r.light = rgb(skin::Olive);
    r.dark = rgb(skin::Black);
    r.bevel_px = 2.0f * k;
    r.strength = 1.1f;
    raised(img, body, all, r);

    const Vec2 c = kDiscCentre;
    // Painted back to front: the groove, highlight and centre circles blend over the cream disc
    // and would vanish beneath it in another order.
    fill(img, scaled(circle(c, 10.0f), k), all, rgb(skin::Cream));
    fill(img, scaled(ring(c, 6.8f, 1.2f), k), all, groove());
    fill(img, scaled(arc(c, 7.4f, 0.8f, 200.0f, 55.0f), k), all, rgb(skin::White));
    fill(img, scaled(circle(c, 3.6f), k), all, rgb(skin::Camel));
    fill(img, scaled(circle(c, 2.0f), k), all, rgb(skin::Walnut));

    Sdf play = polygon(kPlayMark);
    // The outline is the same triangle grown by 1.2 and painted first, so the green one leaves
    // only a black rim visible.
    fill(img, scaled(grow(play, 1.2f), k), all, rgb(skin::Black));
    fill(img, scaled(play, k), all, rgb(skin::Green));
    return img;
}

Image draw_icon() { return draw_icon(kIconSize, rgb(skin::Cream)); }

RgbaImage draw_icon_rgba(int size) {
    // With coverage a and colour c, a pixel is a*c over black and a*c + (1 - a) over white, so the
    // difference is 1 - a. For c = 0.4 and a = 0.5 the two are 0.2 and 0.7: shows is 0.5, and 0.2
    // / 0.5 restores 0.4. This holds only while draw_icon uses the background for nothing but
    // blending.
    const Image on_black = draw_icon(size, {0, 0, 0});
    const Image on_white = draw_icon(size, {1, 1, 1});
    RgbaImage out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb b = on_black.at(x, y), w = on_white.at(x, y);
            const float shows = ((w.r - b.r) + (w.g - b.g) + (w.b - b.b)) / 3.0f;
            const float a = std::clamp(1.0f - shows, 0.0f, 1.0f);
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * size + x) * 4];
            // A fully clear pixel has no colour to recover, and dividing by its alpha would divide
            // by zero.
            if (a <= 0.0f) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            p[0] = byte(b.r / a);
            p[1] = byte(b.g / a);
            p[2] = byte(b.b / a);
            p[3] = byte(a);
        }
    return out;
}

std::string icon_svg() {
    auto hex = [](Rgb c) {
        // Exactly room for the hash sign, six digits and the terminator; the clamp in v keeps each
        // channel to two digits.
        char s[8];
        auto v = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
        std::snprintf(s, sizeof s, "#%02x%02x%02x", v(c.r), v(c.g), v(c.b));
        return std::string(s);
    };
    auto num = [](float f) {
        char s[32];
        // Rounds to three decimals, and %g drops trailing zeros, so 14.5 stays "14.5".
        std::snprintf(s, sizeof s, "%g", std::round(f * 1000.0f) / 1000.0f);
        return std::string(s);
    };
    const Vec2 c = kDiscCentre;
    // The white arc: 55 degrees clockwise from 200 degrees, on a circle of 7.4.
    const float rad = 3.14159265f / 180.0f, arc_r = 7.4f;
    // Because y grows downward, increasing angles turn clockwise on screen. The start comes out
    // near (7.546, 11.969), left of the centre and above it.
    const Vec2 a0{c.x + arc_r * std::cos(200.0f * rad), c.y + arc_r * std::sin(200.0f * rad)};
    const Vec2 a1{c.x + arc_r * std::cos(255.0f * rad), c.y + arc_r * std::sin(255.0f * rad)};
    std::string play;
    for (const Vec2& p : kPlayMark) play += (play.empty() ? "" : " ") + num(p.x) + "," + num(p.y);

    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 32 32\">\n";
    s += "  <defs>\n";
    s += "    <linearGradient id=\"body\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"31\" gradientUnits=\"userSpaceOnUse\">\n";
    s += "      <stop offset=\"0\" stop-color=\"" + hex(body_top()) + "\"/>\n";
    s += "      <stop offset=\"1\" stop-color=\"" + hex(rgb(skin::Ebony)) + "\"/>\n";
    s += "    </linearGradient>\n";
    // Approximates the bevel that raised computes per pixel: light at the upper left, nothing
    // midway, dark at the lower right.
    s += "    <linearGradient id=\"rim\" x1=\"4\" y1=\"1\" x2=\"28\" y2=\"31\" gradientUnits=\"userSpaceOnUse\">\n";
    s += "      <stop offset=\"0\" stop-color=\"" + hex(rgb(skin::Olive)) + "\"/>\n";
    s += "      <stop offset=\"0.5\" stop-color=\"" + hex(body_top()) + "\" stop-opacity=\"0\"/>\n";
    s += "      <stop offset=\"1\" stop-color=\"" + hex(rgb(skin::Black)) + "\"/>\n";
    s += "    </linearGradient>\n";
    s += "  </defs>\n";
    s += "  <rect x=\"1\" y=\"1\" width=\"30\" height=\"30\" rx=\"7\" fill=\"url(#body)\"/>\n";
    // A stroke is centred on its path, so width 2 on a rectangle inset to 2 covers 1 to 3: it
    // starts at the body's edge and is as wide as the bevel.
    s += "  <rect x=\"2\" y=\"2\" width=\"28\" height=\"28\" rx=\"6\" fill=\"none\" stroke=\"url(#rim)\" stroke-width=\"2\"/>\n";
    s += "  <circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"10\" fill=\"" + hex(rgb(skin::Cream)) + "\"/>\n";
    s += "  <circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"6.8\" fill=\"none\" stroke=\"" + hex(groove()) +
         "\" stroke-width=\"2.4\"/>\n";
    // The arc flags pick the short way round, as 55 degrees is under 180, and the clockwise
    // direction.
    s += "  <path d=\"M" + num(a0.x) + "," + num(a0.y) + " A" + num(arc_r) + "," + num(arc_r) + " 0 0 1 " + num(a1.x) + "," +
         num(a1.y) + "\" fill=\"none\" stroke=\"" + hex(rgb(skin::White)) +
         "\" stroke-width=\"1.6\" stroke-linecap=\"round\"/>\n";
    s += "  <circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"3.6\" fill=\"" + hex(rgb(skin::Camel)) + "\"/>\n";
    s += "  <circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"2\" fill=\"" + hex(rgb(skin::Walnut)) + "\"/>\n";
    // With paint-order set to stroke, the fill hides the inner half of the 2.4 stroke, leaving the
    // 1.2 rim of the pixel version.
    s += "  <polygon points=\"" + play + "\" fill=\"" + hex(rgb(skin::Green)) + "\" stroke=\"" + hex(rgb(skin::Black)) +
         "\" stroke-width=\"2.4\" stroke-linejoin=\"round\" paint-order=\"stroke\"/>\n";
    s += "</svg>\n";
    return s;
}

}  // namespace skingen
