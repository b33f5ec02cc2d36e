/*
 * Paints the whole control panel for a given button state, and the small slider knob, in canvas
 * pixel coordinates. draw_panel works from the back to the front: marble, grooves, name, slot and
 * the pad's hollow first, then the 32 buttons over them. Buttons on the marble go through
 * marble_button and those of the pad through pad_button; both draw a body and then call the symbol
 * function with an Ink, which carries the colours and the offset for the pressed or released
 * state. Symbols are therefore written once, at their released position, and follow the body when
 * it moves.
 */
#include "panel.h"

#include <cmath>
#include <functional>
#include <string>

#include "noise.h"
#include "paint.h"
#include "palette.h"

namespace skingen {

namespace {

using skin::rgb;

// Dither weights: the marble gets a grain, bodies a little, symbols almost none.
constexpr float kMarbleDither = 1.0f;
constexpr float kBodyDither = 0.15f;
constexpr float kInkDither = 0.0f;

// ---------------------------------------------------------------- background

Rgb marble(int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Two families of veins, each a sine band bent by fractal noise.
    float warp = fbm(fx * 0.018f, fy * 0.04f, 5, 7u);
    // The warp shifts the phase of the sine, which bends the straight bands into veins; the factor
    // 10 sets how far they wander.
    float band = std::sin(fx * 0.028f + fy * 0.07f + warp * 10.0f);
    // The sine's zero crossings give 1 and the power sets the width: where band is 0.1, the power
    // 14 leaves 0.23 and the power 4 leaves 0.66. The halo is thus a wide, soft border round the
    // same vein.
    float vein = std::pow(1.0f - std::fabs(band), 14.0f);
    float halo = std::pow(1.0f - std::fabs(band), 4.0f);
    float warp2 = fbm(fx * 0.03f + 11.0f, fy * 0.05f, 4, 13u);
    // The minus sign makes this family lean the other way, so the veins cross.
    float band2 = std::sin(-fx * 0.05f + fy * 0.12f + warp2 * 8.0f);
    // Multiplying by slow noise makes the strength vary along the vein, so it fades in and out.
    float vein2 = std::pow(1.0f - std::fabs(band2), 22.0f) * fbm(fx * 0.05f, fy * 0.05f, 2, 17u);
    float cloud = fbm(fx * 0.012f + 3.0f, fy * 0.03f, 4, 19u);
    float fine = fbm(fx * 0.09f, fy * 0.16f, 3, 31u);

    // Cream holds up to a cloud value of 0.35 and Linen is reached at about 0.80. The layers that
    // follow go over this ground, so the veins must be mixed in last to stay sharp.
    Rgb c = mix(rgb(skin::Cream), rgb(skin::Linen), std::clamp((cloud - 0.35f) * 2.2f, 0.0f, 1.0f));
    c = mix(c, rgb(skin::Pearl), std::clamp((fine - 0.64f) * 1.6f, 0.0f, 0.3f));
    c = mix(c, rgb(skin::Sand), halo * 0.35f);
    c = mix(c, rgb(skin::Camel), vein * 0.8f);
    c = mix(c, rgb(skin::Tan), std::min(vein2 * 1.6f, 0.8f));
    return c;
}

void draw_background(Image& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            img.at(x, y) = marble(x, y);
            img.dither_at(x, y) = kMarbleDither;
        }
    // A bevelled rim round the borderless window.
    const int w = img.width(), h = img.height();
    for (int x = 0; x < w; ++x) {
        img.blend(x, 0, rgb(skin::White), 1.0f, 0);
        img.blend(x, 1, rgb(skin::Pearl), 0.7f, 0);
        img.blend(x, h - 2, rgb(skin::Dust), 0.6f, 0);
        img.blend(x, h - 1, rgb(skin::Taupe), 1.0f, 0);
    }
    // The columns come after the rows and so decide the corners: white at the lower left, taupe at
    // the upper right.
    for (int y = 0; y < h; ++y) {
        img.blend(0, y, rgb(skin::White), 1.0f, 0);
        img.blend(1, y, rgb(skin::Pearl), 0.7f, 0);
        img.blend(w - 2, y, rgb(skin::Dust), 0.6f, 0);
        img.blend(w - 1, y, rgb(skin::Taupe), 1.0f, 0);
    }
}

// An engraved line: a dark cut with a light edge below or to the right.
void groove(Image& img, Vec2 a, Vec2 b, bool vertical) {
    Vec2 off = vertical ? Vec2{1, 0} : Vec2{0, 1};
    // The margin must also hold the light line, which lies a pixel to the right of or below the
    // dark one.
    Box box{static_cast<int>(std::min(a.x, b.x)) - 2, static_cast<int>(std::min(a.y, b.y)) - 2,
            static_cast<int>(std::max(a.x, b.x)) + 3, static_cast<int>(std::max(a.y, b.y)) + 3};
    fill(img, segment({a.x + off.x, a.y + off.y}, {b.x + off.x, b.y + off.y}, 0.5f), box,
         rgb(skin::White), 0.9f, 0);
    // The dark cut goes last, so the light line cannot wash over its edge.
    fill(img, segment(a, b, 0.5f), box, rgb(skin::Dust), 1.0f, 0);
}

void draw_separators(Image& img) {
    // 256.5 is the middle of pixel column 256, so the dark line is centred on that column and the
    // light one on column 257.
    groove(img, {256.5f, 7.0f}, {256.5f, 93.0f}, true);
    groove(img, {351.5f, 7.0f}, {351.5f, 93.0f}, true);
}

void draw_name(Image& img, const Fonts& fonts) {
    const std::string name = "Vornet";
    const int px = 23, extra = 1;
    int width = fonts.bold->measure(name, px, extra);
    Mask m = fonts.bold->render(name, px, 135 - width / 2, 27, extra);
    // The stripes are fitted to the columns that hold ink, not to the measured width, so the gap
    // beside the letters is 8 pixels as seen.
    int first = 0, last = 0;
    ink_columns(m, first, last);
    // Embossed: lit from the upper left, shadowed below right, the face a little lighter.
    stamp(img, m, 1, 1, rgb(skin::Taupe), 1.0f);
    stamp(img, m, -1, -1, rgb(skin::White), 1.0f);
    // The face must be stamped last: it covers the middle of the two shifted copies and leaves
    // them showing as thin edges.
    stamp(img, m, 0, 0, rgb(skin::Tan), 1.0f, 0.0f);

    // Stripes either side, leaning like the italic of a speed mark.
    for (int i = 0; i < 5; ++i) {
        // Both ends of a stripe move left by 1.5 for each step down, so the stripes keep one
        // length while they lean. On the left the start goes from 68 at the top to 62 at the
        // bottom.
        float y = 9.5f + i * 4.0f;
        float lean = (4 - i) * 1.5f;
        groove(img, {62.0f + lean, y}, {static_cast<float>(first) - 8.0f - i * 1.5f, y}, false);
        groove(img, {static_cast<float>(last) + 8.0f + (4 - i) * 1.5f, y}, {207.0f - i * 1.5f, y},
               false);
    }
}

// Five rows make the hollow: it darkens down to black in row 63, then row 64 catches the light as
// the lower lip.
void draw_position_slot(Image& img) {
    // The slot runs a pixel past the track at each end, so the track bitmap is all groove.
    for (int x = 56; x <= 214; ++x) {
        // The two end columns are blended more weakly, which rounds off the ends of the slot.
        bool end = x == 56 || x == 214;
        img.blend(x, 61, rgb(skin::Stone), end ? 0.4f : 0.6f, 0);
        img.blend(x, 62, rgb(skin::Dust), end ? 0.5f : 1.0f, 0);
        img.blend(x, 63, rgb(skin::Black), end ? 0.6f : 1.0f, 0);
        img.blend(x, 64, rgb(skin::White), end ? 0.6f : 1.0f, 0);
        img.blend(x, 65, rgb(skin::Pearl), end ? 0.3f : 0.5f, 0);
    }
}

// ---------------------------------------------------------------- buttons

// What a symbol is drawn with: its colours and the offset of a pressed button.
struct Ink {
    // main is the face of the symbol and soft its second tone, as in the hammer's handle. The lamp
    // colours mark a state, and hole is for openings such as the lens or the middle of the disc.
    Rgb main, soft, lamp_on, lamp_off, hole;
    // Keep this to whole pixels: glyph cuts it to integers while shape does not, so a fraction
    // would pull text and shapes apart.
    Vec2 o;
    // Limits the fills made by shape. glyph does not use it, so text has to fit its button by its
    // own size.
    Box box;

    void shape(Image& img, const Sdf& s, Rgb c) const {
        fill(img, shift(s, o), box, c, 1.0f, kInkDither);
    }
    void glyph(Image& img, const Mask& m, Rgb c) const {
        stamp(img, m, static_cast<int>(o.x), static_cast<int>(o.y), c, 1.0f, kInkDither);
    }
};

// The offset for a pressed button must equal the one in marble_button and pad_button, or the
// symbol would slide on its body.
Ink ink_for(bool down, Box box) {
    Ink k;
    k.box = box;
    if (!down) {
        k.main = rgb(skin::Cream);
        k.soft = rgb(skin::Camel);
        k.lamp_on = rgb(skin::Green);
        k.lamp_off = rgb(skin::DarkGreen);
        k.hole = rgb(skin::Walnut);
        k.o = {0, 0};
    } else {
        k.main = rgb(skin::Dust);
        k.soft = rgb(skin::Olive);
        // Pressed, a lit lamp takes the green of an unlit one at rest, and the unlit lamp goes
        // darker still, so the two stay distinct within either state.
        k.lamp_on = rgb(skin::DarkGreen);
        k.lamp_off = rgb(skin::Bark);
        k.hole = rgb(skin::Ebony);
        k.o = {1, 1};
    }
    return k;
}

enum class Finish { Brown, Black };

// y0 and y1 are where the body's gradient starts and ends, so callers add the press offset to
// them. The rim is lit from the other side when down, through inset.
Relief body_relief(bool down, Finish finish, float y0, float y1) {
    Relief r;
    r.sheen_y0 = y0;
    r.sheen_y1 = y1;
    r.bevel_px = 1.8f;
    r.dither = kBodyDither;
    if (finish == Finish::Brown) {
        r.top = down ? mix(rgb(skin::Ebony), rgb(skin::Black), 0.25f)
                     : mix(rgb(skin::Walnut), rgb(skin::Bronze), 0.35f);
        r.bottom = down ? rgb(skin::Black) : mix(rgb(skin::Walnut), rgb(skin::Ebony), 0.6f);
        r.light = down ? rgb(skin::Walnut) : rgb(skin::Olive);
    } else {
        r.top = down ? rgb(skin::Black) : mix(rgb(skin::Ebony), rgb(skin::Bark), 0.5f);
        r.bottom = rgb(skin::Black);
        r.light = down ? rgb(skin::Ebony) : rgb(skin::Bronze);
    }
    r.dark = rgb(skin::Black);
    r.strength = 1.1f;
    r.inset = down;
    return r;
}

using SymbolFn = std::function<void(Image&, const Ink&)>;

// A button on the marble: its drop shadow, its body and its symbol. Pressed, the body sinks a
// pixel to the lower right, its shadow shrinks, its rim is lit the other way and all is darker.
void marble_button(Image& img, Box face, Sdf body, float y0, float y1, bool down,
                   const SymbolFn& symbol, Finish finish = Finish::Brown) {
    // This one offset moves the body, its shadow and its gradient together.
    Vec2 o = down ? Vec2{1, 1} : Vec2{0, 0};
    Sdf placed = shift(body, o);
    // The extra pixel on each side gives soft edges and the shadow a little room beyond the face
    // rectangle.
    Box area = grow_box(face, 1);
    if (down)
        soft_shadow(img, placed, area, {0.8f, 0.8f}, 0.8f, rgb(skin::Umber), 0.35f, kBodyDither);
    else
        soft_shadow(img, placed, area, {2.0f, 2.0f}, 1.2f, rgb(skin::Umber), 0.5f, kBodyDither);
    // The body goes over the shadow, which then shows just along the right and lower edges.
    raised(img, placed, area, body_relief(down, finish, y0 + o.y, y1 + o.y));
    symbol(img, ink_for(down, area));
}

// face is the area that may be painted and the other coordinates are the body. The face is larger
// to the right and below, where the shadow and the pressed body go: for the eject button the body
// ends at 48 and the face at 53.
void box_button(Image& img, Box face, float x0, float y0, float x1, float y1, float radius,
                bool down, const SymbolFn& symbol, Finish finish = Finish::Brown) {
    marble_button(img, face, rounded_box(x0, y0, x1, y1, radius), y0, y1, down, symbol, finish);
}

Box face_box(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

Sdf triangle(Vec2 a, Vec2 b, Vec2 c) { return polygon({a, b, c}); }

// Text centred on (cx, cy) by its ink.
Mask centred_text(const Font& font, const std::string& text, int px, float cx, float cy) {
    // Rendered at the origin first, because the extent of the ink is known only once the text is
    // drawn.
    Mask m = font.render(text, px, 0, 0);
    int fx = 0, lx = 0, fy = 0, ly = 0;
    ink_columns(m, fx, lx);
    ink_rows(m, fy, ly);
    // Ink in columns fx to lx covers fx to lx + 1, hence the added 1. Ink in columns 2 to 9 has
    // its middle at 6, so for cx = 189 the mask moves by 183. Whole-pixel moves keep the rendered
    // edges as they are.
    int dx = static_cast<int>(std::lround(cx - (fx + lx + 1) / 2.0f));
    int dy = static_cast<int>(std::lround(cy - (fy + ly + 1) / 2.0f));
    m.x += dx;
    m.y += dy;
    return m;
}

// ---------------------------------------------------------------- left column

void draw_eject(Image& img, bool down) {
    box_button(img, face_box(13, 12, 40, 22), 13, 12, 48, 30, 5, down, [](Image& im, const Ink& k) {
        // The body runs from 13 to 48, so 30.5 is its middle; the triangle and the bar below it
        // are both centred there.
        k.shape(im, triangle({30.5f, 14.8f}, {37.2f, 21.6f}, {23.8f, 21.6f}), k.main);
        k.shape(im, rounded_box(23.8f, 23.6f, 37.2f, 26.2f, 0.6f), k.main);
    });
}

void draw_power(Image& img, bool down) {
    box_button(img, face_box(13, 34, 40, 38), 13, 34, 48, 68, 6, down, [](Image& im, const Ink& k) {
        // The arc starts at -52 degrees and sweeps 284, to 232. With y pointing down, the 76
        // degrees left open are centred on the top, where the upright stroke stands.
        k.shape(im, arc({30.5f, 47.0f}, 6.2f, 1.15f, -52.0f, 284.0f), k.main);
        k.shape(im, segment({30.5f, 39.8f}, {30.5f, 46.5f}, 1.15f), k.main);
        // The lamp sits in a dark recess.
        k.shape(im, rounded_box(21.5f, 57.8f, 39.5f, 63.2f, 2.0f), rgb(skin::Black));
        // About 1.2 pixels of the black recess stay visible round the lamp, so the recess has to
        // be drawn first.
        k.shape(im, rounded_box(22.8f, 59.0f, 38.2f, 62.0f, 1.4f), k.lamp_on);
    }, Finish::Black);
}

void draw_minimize(Image& img, bool down) {
    box_button(img, face_box(13, 72, 40, 22), 13, 72, 48, 90, 5, down, [](Image& im, const Ink& k) {
        k.shape(im, triangle({23.8f, 77.4f}, {37.2f, 77.4f}, {30.5f, 84.6f}), k.main);
    });
}

// ---------------------------------------------------------------- middle, top row

void draw_config(Image& img, bool down) {
    box_button(img, face_box(71, 36, 25, 25), 71, 36, 91, 55, 4, down, [](Image& im, const Ink& k) {
        // A hammer: the handle from lower left, the head across its top end.
        k.shape(im, segment({75.8f, 51.0f}, {83.2f, 43.6f}, 1.25f), k.soft);
        const float r2 = 0.70710678f;
        Vec2 h{83.6f, 42.4f}, u{r2, r2}, v{r2, -r2};
        // Maps hammer coordinates to the canvas: a runs along the head and b along the handle,
        // towards the upper right. at(-5.2, -2.3) comes out at about (78.3, 40.3).
        auto at = [&](float a, float b) { return Vec2{h.x + a * u.x + b * v.x, h.y + a * u.y + b * v.y}; };
        k.shape(im, polygon({at(-5.2f, -2.3f), at(-5.2f, 2.3f), at(1.0f, 2.3f), at(4.6f, 1.0f),
                             at(4.6f, -0.6f), at(1.0f, -2.3f)}),
                k.main);
    });
}

void draw_repeat(Image& img, bool down, int repeat_on) {
    box_button(img, face_box(107, 36, 25, 25), 107, 36, 128, 55, 4, down,
               [repeat_on](Image& im, const Ink& k) {
                   Rgb c = repeat_on ? k.lamp_on : k.main;
                   // A loop broken in front of each arrowhead.
                   Sdf loop = outline(rounded_box(111.0f, 41.3f, 124.0f, 49.7f, 3.6f), 0.85f);
                   // Each cut starts at the tip of an arrowhead and runs 1.8 pixels ahead of it:
                   // from 121.6 on the upper side, where the arrow points right, and from 113.4
                   // back to 111.6 on the lower side.
                   loop = subtract(loop, rounded_box(121.6f, 38.0f, 123.4f, 44.0f, 0.0f));
                   loop = subtract(loop, rounded_box(111.6f, 47.0f, 113.4f, 53.0f, 0.0f));
                   k.shape(im, loop, c);
                   k.shape(im, triangle({117.2f, 38.0f}, {121.6f, 41.3f}, {117.2f, 44.6f}), c);
                   k.shape(im, triangle({117.8f, 46.4f}, {113.4f, 49.7f}, {117.8f, 53.0f}), c);
               });
}

void draw_restart(Image& img, bool down) {
    box_button(img, face_box(144, 36, 25, 25), 144, 36, 168, 55, 4, down, [](Image& im, const Ink& k) {
        const Vec2 c{156.0f, 45.5f};
        const float r = 5.6f;
        k.shape(im, arc(c, r, 1.0f, -25.0f, 265.0f), k.main);
        // The arrowhead at the arc's end, at the top, pointing on round the circle.
        const float a = 240.0f * 3.14159265f / 180.0f;
        // At 240 degrees the arc ends at about (153.2, 40.7). t is the direction of travel there
        // and n points outward, so the tip lands at about (156.8, 38.6) and the base straddles the
        // ring by 3.2 on either side.
        Vec2 e{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        Vec2 t{-std::sin(a), std::cos(a)}, n{std::cos(a), std::sin(a)};
        k.shape(im, triangle({e.x + t.x * 4.2f, e.y + t.y * 4.2f}, {e.x + n.x * 3.2f, e.y + n.y * 3.2f},
                             {e.x - n.x * 3.2f, e.y - n.y * 3.2f}),
                k.main);
        k.shape(im, circle(c, 1.9f), k.lamp_on);
    });
}

void draw_about(Image& img, bool down, const Fonts& fonts) {
    box_button(img, face_box(179, 36, 25, 25), 179, 36, 199, 55, 4, down,
               [&fonts](Image& im, const Ink& k) {
                   k.glyph(im, centred_text(*fonts.bold, "?", 15, 189.0f, 45.5f), k.main);
               });
}

// ---------------------------------------------------------------- middle, bottom row

void draw_audio_channel(Image& img, bool down, int channel) {
    box_button(img, face_box(60, 70, 32, 24), 62, 71, 82, 88, 4, down,
               [channel](Image& im, const Ink& k) {
                   k.shape(im, arc({72.0f, 80.6f}, 6.4f, 0.95f, 180.0f, 180.0f), k.main);
                   // 0 lights the left lamp, 1 the right and 2 both; another value lights neither.
                   bool left = channel == 0 || channel == 2, right = channel == 1 || channel == 2;
                   k.shape(im, rounded_box(63.9f, 78.6f, 68.7f, 86.2f, 1.6f), k.main);
                   k.shape(im, rounded_box(75.3f, 78.6f, 80.1f, 86.2f, 1.6f), k.main);
                   k.shape(im, circle({66.3f, 82.4f}, 1.55f), left ? k.lamp_on : k.lamp_off);
                   k.shape(im, circle({77.7f, 82.4f}, 1.55f), right ? k.lamp_on : k.lamp_off);
               });
}

void draw_volume_decrease(Image& img, bool down) {
    box_button(img, face_box(86, 70, 52, 24), 89, 71, 129, 88, 5, down, [](Image& im, const Ink& k) {
        k.shape(im, rounded_box(102.5f, 78.2f, 115.5f, 80.8f, 0.8f), k.main);
    });
}

void draw_mute(Image& img, bool down, int mute_on) {
    box_button(img, face_box(137, 70, 32, 24), 140, 71, 159, 88, 4, down,
               [mute_on](Image& im, const Ink& k) {
                   k.shape(im, rounded_box(142.6f, 77.0f, 146.0f, 82.0f, 0.5f), k.main);
                   // The cone starts 0.6 pixels inside the box before it, so no seam shows between
                   // the two.
                   k.shape(im, polygon({{145.4f, 77.0f}, {149.6f, 73.4f}, {149.6f, 85.6f}, {145.4f, 82.0f}}),
                           k.main);
                   // The sound waves appear while mute is off. Their sweeps, 96 and 100 degrees,
                   // are centred on 0, which points right.
                   if (!mute_on) {
                       k.shape(im, arc({149.4f, 79.5f}, 3.1f, 0.7f, -48.0f, 96.0f), k.main);
                       k.shape(im, arc({149.4f, 79.5f}, 5.6f, 0.7f, -50.0f, 100.0f), k.main);
                   }
               });
}

void draw_volume_increase(Image& img, bool down) {
    box_button(img, face_box(162, 70, 54, 24), 168, 71, 209, 88, 5, down, [](Image& im, const Ink& k) {
        // Joining the bars first makes the plus one shape, so its soft edges are not blended twice
        // where the bars cross.
        k.shape(im, unite(rounded_box(182.0f, 78.2f, 195.0f, 80.8f, 0.8f),
                          rounded_box(187.2f, 73.0f, 189.8f, 86.0f, 0.8f)),
                k.main);
    });
}

// ---------------------------------------------------------------- open buttons

void draw_open_cdrom(Image& img, bool down) {
    box_button(img, face_box(220, 40, 32, 26), 224, 41, 246, 62, 5, down, [](Image& im, const Ink& k) {
        const Vec2 c{235.0f, 51.5f};
        // Painted from the outside in, each part over the last: disc, inner ring, highlight on the
        // upper left, hub and hole.
        k.shape(im, circle(c, 7.6f), k.main);
        k.shape(im, ring(c, 5.2f, 1.0f), mix(k.main, k.soft, 0.45f));
        k.shape(im, arc(c, 5.6f, 0.7f, 200.0f, 55.0f), rgb(skin::White));
        k.shape(im, circle(c, 2.9f), k.soft);
        k.shape(im, circle(c, 1.6f), k.hole);
    });
}

void draw_open_file(Image& img, bool down) {
    box_button(img, face_box(220, 66, 32, 26), 224, 67, 246, 88, 5, down, [](Image& im, const Ink& k) {
        k.shape(im, polygon({{227.4f, 72.2f}, {231.4f, 72.2f}, {232.9f, 73.8f}, {241.8f, 73.8f},
                             {241.8f, 83.6f}, {227.4f, 83.6f}}),
                k.soft);
        // The front flap shares its lower edge with the back and leans right at the top. Drawn
        // second, it leaves the tab and the upper part of the back in view.
        k.shape(im, polygon({{230.4f, 76.6f}, {244.6f, 76.6f}, {241.8f, 83.6f}, {227.4f, 83.6f}}),
                k.main);
    });
}

// ---------------------------------------------------------------- direction pad

const Vec2 kPadCentre{301.5f, 49.5f};

// Spans 264 to 339 across and 9 to 90 down, which is also the outer extent of the bands in
// kPadBands.
Sdf pad_outline() { return superellipse(kPadCentre, 37.5f, 40.5f, 3.0f); }

// A piece of the pad: the outline cut by the given half-planes, kept inside its face so a press
// never draws outside the face rectangle.
Sdf pad_piece(std::vector<Sdf> cuts, Box face) {
    Sdf s = pad_outline();
    // Rounds the corners where a cut meets the outline or another cut.
    for (Sdf& c : cuts) s = intersect_round(std::move(s), std::move(c), 1.6f);
    // The right and lower sides give up one pixel more, for the shift of a press. For a face from
    // 273 to 335 the body lies within 273.3 to 333.7 at rest and 274.3 to 334.7 pressed.
    Sdf inside = rounded_box(face.x0 + 0.3f, face.y0 + 0.3f, face.x1 - 1.3f, face.y1 - 1.3f, 0.0f);
    return intersect(std::move(s), std::move(inside));
}

constexpr float kGap = 1.4f;  // half the width of the cuts between the pieces

// The diagonal cuts: x - y = 262 and x + y = 341 above, x + y = 361 and x - y = 242 below.
Sdf above_d1() { return grow(half_plane({-1, 1}, -262.0f), -kGap); }   // x - y > 262
// The other side of the same line: normal and offset both change sign. At the pad's centre x - y
// is 252 and x + y is 351, so the cuts pass 10 to either side of it. The upper two meet at (301.5,
// 39.5) and the lower two at (301.5, 59.5).
Sdf below_d1() { return grow(half_plane({1, -1}, 262.0f), -kGap); }    // x - y < 262
Sdf left_d2() { return grow(half_plane({1, 1}, 341.0f), -kGap); }      // x + y < 341
Sdf right_d2() { return grow(half_plane({-1, -1}, -341.0f), -kGap); }  // x + y > 341
Sdf above_d3() { return grow(half_plane({1, 1}, 361.0f), -kGap); }     // x + y < 361
Sdf below_d3() { return grow(half_plane({-1, -1}, -361.0f), -kGap); }  // x + y > 361
Sdf above_d4() { return grow(half_plane({-1, 1}, -242.0f), -kGap); }   // x - y > 242
Sdf below_d4() { return grow(half_plane({1, -1}, 242.0f), -kGap); }    // x - y < 242
Sdf y_below(float y) { return half_plane({0, -1}, -y); }               // y > value
Sdf y_above(float y) { return half_plane({0, 1}, y); }                 // y < value
Sdf x_right(float x) { return half_plane({-1, 0}, -x); }               // x > value
Sdf x_left(float x) { return half_plane({1, 0}, x); }                  // x < value

// Where the pad's buttons answer a click: bands of y range and x range, inclusive. The bands are
// not quite the drawn pieces, so a piece keeps clear of its neighbours' bands, pressed or not:
// a click always lands on the piece that looks as if it was hit.
struct Band {
    int id, y0, y1, x0, x1;
};

// The ids are the button numbers that draw_panel uses. Stacked bands follow the slanted sides in
// steps: 14 narrows from 275..328 in its top rows to 288..319 in its lowest.
constexpr Band kPadBands[] = {
    {14, 9, 14, 275, 328}, {14, 15, 17, 278, 323}, {14, 18, 21, 283, 319}, {14, 22, 25, 288, 319},
    {15, 30, 68, 289, 313},
    {16, 73, 76, 288, 314}, {16, 77, 80, 284, 318}, {16, 81, 84, 279, 323}, {16, 85, 89, 274, 327},
    {17, 17, 20, 264, 271}, {17, 21, 23, 264, 276}, {17, 24, 26, 264, 280}, {17, 27, 47, 264, 284},
    {18, 17, 20, 332, 338}, {18, 21, 24, 327, 338}, {18, 25, 27, 322, 338}, {18, 28, 47, 318, 338},
    {19, 52, 73, 264, 284}, {19, 74, 76, 264, 279}, {19, 77, 79, 264, 275}, {19, 80, 82, 264, 271},
    {20, 52, 72, 318, 338}, {20, 73, 75, 322, 338}, {20, 76, 79, 327, 338}, {20, 80, 83, 332, 338},
};

Sdf others_bands(int id) {
    // Starts as a shape that is far away from every point, so the first union yields just the
    // first band.
    Sdf all = [](Vec2) { return 1e9f; };
    // A band is inclusive, so it covers one pixel past x1 and y1; with a margin of 0.4 that makes
    // 1.4 on those sides. Band 289..313 is thus cut out from 288.6 to 314.4.
    for (const Band& b : kPadBands)
        if (b.id != id)
            all = unite(std::move(all), rounded_box(b.x0 - 0.4f, b.y0 - 0.4f, b.x1 + 1.4f, b.y1 + 1.4f, 0.0f));
    return all;
}

void pad_button(Image& img, int id, const Sdf& body, Box face, float y0, float y1, bool down,
                const SymbolFn& symbol) {
    Vec2 o = down ? Vec2{1, 1} : Vec2{0, 0};
    // The shift comes before the subtraction, so the bands stay in place while the body moves. The
    // other way round, a pressed body would carry its cuts along and could enter a neighbour's
    // band.
    Sdf placed = subtract(shift(body, o), others_bands(id));
    Relief r = body_relief(down, Finish::Brown, y0 + o.y, y1 + o.y);
    r.bevel_px = 2.2f;
    raised(img, placed, face, r);
    symbol(img, ink_for(down, face));
}

void draw_pad_base(Image& img) {
    Box area{258, 3, 346, 96};
    // A hollow in the marble with a dark floor that shows between the pieces.
    Relief rim;
    rim.top = rgb(skin::Linen);
    rim.bottom = rgb(skin::Sand);
    rim.sheen_y0 = 5;
    rim.sheen_y1 = 94;
    rim.light = rgb(skin::White);
    rim.dark = rgb(skin::Stone);
    rim.bevel_px = 2.5f;
    rim.strength = 1.2f;
    rim.inset = true;
    rim.dither = kBodyDither;
    // The rim reaches 3.6 pixels beyond the outline and the black floor covers all but the outer
    // 2.2 of it. Both have to be down before the pieces, which leave the floor visible in the
    // cuts.
    raised(img, grow(pad_outline(), 3.6f), area, rim);
    fill(img, grow(pad_outline(), 1.4f), area, rgb(skin::Black), 1.0f, 0);
}

void draw_stop(Image& img, bool down) {
    Box face = face_box(273, 9, 62, 21);
    // The wedge above the two upper cuts. Its flat lower edge is drawn back from 28 to 26.4, which
    // leaves room above the centre button at 30.
    Sdf body = pad_piece({above_d1(), left_d2(), grow(y_above(28.0f), -1.6f)}, face);
    pad_button(img, 14, body, face, 9, 27, down, [](Image& im, const Ink& k) {
        k.shape(im, rounded_box(297.9f, 13.6f, 305.1f, 20.8f, 0.7f), k.main);
    });
}

void draw_fb(Image& img, bool down) {
    Box face = face_box(264, 16, 25, 36);
    // The left pieces stop at y = 48.4 and start again at 51.6, which leaves a level gap of 3.2
    // between them.
    Sdf body = pad_piece({below_d1(), grow(y_above(50.0f), -1.6f), grow(x_left(286.8f), -1.6f)}, face);
    pad_button(img, 17, body, face, 16, 48, down, [](Image& im, const Ink& k) {
        k.shape(im, triangle({268.6f, 33.5f}, {274.6f, 28.8f}, {274.6f, 38.2f}), k.main);
        k.shape(im, triangle({274.6f, 33.5f}, {280.6f, 28.8f}, {280.6f, 38.2f}), k.main);
    });
}

void draw_ff(Image& img, bool down) {
    Box face = face_box(318, 16, 25, 36);
    Sdf body = pad_piece({right_d2(), grow(y_above(50.0f), -1.6f), grow(x_right(316.0f), -1.6f)}, face);
    pad_button(img, 18, body, face, 16, 48, down, [](Image& im, const Ink& k) {
        // The symbol of draw_fb mirrored about the pad's middle, x = 301.5: matching x values add
        // up to 603. Keep the two in step when either is moved.
        k.shape(im, triangle({334.4f, 33.5f}, {328.4f, 28.8f}, {328.4f, 38.2f}), k.main);
        k.shape(im, triangle({328.4f, 33.5f}, {322.4f, 28.8f}, {322.4f, 38.2f}), k.main);
    });
}

void draw_previous(Image& img, bool down) {
    Box face = face_box(264, 52, 25, 36);
    Sdf body = pad_piece({above_d3(), grow(y_below(50.0f), -1.6f), grow(x_left(286.8f), -1.6f)}, face);
    pad_button(img, 19, body, face, 52, 84, down, [](Image& im, const Ink& k) {
        k.shape(im, rounded_box(267.6f, 61.3f, 269.8f, 70.7f, 0.4f), k.main);
        k.shape(im, triangle({269.8f, 66.0f}, {275.2f, 61.3f}, {275.2f, 70.7f}), k.main);
        k.shape(im, triangle({275.2f, 66.0f}, {280.6f, 61.3f}, {280.6f, 70.7f}), k.main);
    });
}

void draw_next(Image& img, bool down) {
    Box face = face_box(318, 52, 25, 36);
    Sdf body = pad_piece({above_d4(), grow(y_below(50.0f), -1.6f), grow(x_right(316.0f), -1.6f)}, face);
    pad_button(img, 20, body, face, 52, 84, down, [](Image& im, const Ink& k) {
        k.shape(im, rounded_box(333.2f, 61.3f, 335.4f, 70.7f, 0.4f), k.main);
        k.shape(im, triangle({333.2f, 66.0f}, {327.8f, 61.3f}, {327.8f, 70.7f}), k.main);
        k.shape(im, triangle({327.8f, 66.0f}, {322.4f, 61.3f}, {322.4f, 70.7f}), k.main);
    });
}

void draw_play(Image& img, bool down) {
    Box face = face_box(289, 30, 29, 43);
    // This body does not go through pad_piece, so it has to fit its face itself, with room for the
    // press on the right and below. It covers exactly its own band, 289..313 by 30..68.
    Sdf body = rounded_box(289.0f, 30.0f, 314.0f, 69.0f, 3.5f);
    pad_button(img, 15, body, face, 30, 69, down, [](Image& im, const Ink& k) {
        k.shape(im, triangle({297.2f, 42.0f}, {308.6f, 49.5f}, {297.2f, 57.0f}), k.main);
    });
}

void draw_pause(Image& img, bool down) {
    Box face = face_box(272, 73, 62, 21);
    Sdf body = pad_piece({below_d3(), below_d4(), grow(y_below(71.0f), -1.6f)}, face);
    pad_button(img, 16, body, face, 72, 90, down, [](Image& im, const Ink& k) {
        // The bars lie evenly about x = 301.5, with 3.8 pixels between them.
        k.shape(im, rounded_box(296.6f, 76.6f, 299.6f, 85.2f, 0.5f), k.main);
        k.shape(im, rounded_box(303.4f, 76.6f, 306.4f, 85.2f, 0.5f), k.main);
    });
}

// ---------------------------------------------------------------- keypad

constexpr int kKeyX[3] = {361, 385, 409};
constexpr int kKeyY[4] = {9, 31, 53, 75};

// Keys are spaced 24 across and 22 down, the size of a face, so the faces meet without
// overlapping. The 18 by 19 body leaves the rest for the shadow and the marble between keys.
void key_button(Image& img, int col, int row, bool down, const SymbolFn& symbol) {
    int x = kKeyX[col], y = kKeyY[row];
    box_button(img, face_box(x, y, 24, 22), x, y, x + 18, y + 19, 4, down, symbol);
}

void draw_digit(Image& img, int digit, bool down, const Fonts& fonts) {
    // Digits 1 to 9 fill the rows from the top: 5 gives column 1, row 1. 0 goes in the middle of
    // the last row, between the capture and full keys.
    int col = digit == 0 ? 1 : (digit - 1) % 3;
    int row = digit == 0 ? 3 : (digit - 1) / 3;
    float cx = kKeyX[col] + 9.0f, cy = kKeyY[row] + 9.5f;
    key_button(img, col, row, down, [&](Image& im, const Ink& k) {
        k.glyph(im, centred_text(*fonts.bold, std::string(1, static_cast<char>('0' + digit)), 13, cx, cy),
                k.main);
    });
}

void draw_capture(Image& img, bool down) {
    key_button(img, 0, 3, down, [](Image& im, const Ink& k) {
        k.shape(im, rounded_box(366.0f, 78.6f, 370.6f, 81.0f, 0.6f), k.main);
        k.shape(im, rounded_box(363.6f, 80.2f, 376.4f, 89.0f, 1.4f), k.main);
        // A dark ring with a lighter middle makes the lens, so the larger circle has to come
        // first.
        k.shape(im, circle({370.0f, 84.6f}, 3.1f), k.hole);
        k.shape(im, circle({370.0f, 84.6f}, 1.7f), k.soft);
        k.shape(im, circle({374.4f, 82.1f}, 0.7f), k.hole);
    });
}

void draw_full(Image& img, bool down) {
    key_button(img, 2, 3, down, [](Image& im, const Ink& k) {
        const Vec2 c{418.0f, 84.5f};
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sx = -1; sx <= 1; sx += 2) {
                // The signs mirror one arrow into the four corners. For sx = sy = 1 the tip is
                // (424.4, 90.7) and the head's other corners are (420, 90.7) and (424.4, 86.3);
                // the shaft stops 2 pixels short of the tip on each axis.
                Vec2 tip{c.x + 6.4f * sx, c.y + 6.2f * sy};
                k.shape(im, triangle(tip, {tip.x - 4.4f * sx, tip.y}, {tip.x, tip.y - 4.4f * sy}), k.main);
                k.shape(im, segment({c.x + 1.4f * sx, c.y + 1.4f * sy}, {tip.x - 2.0f * sx, tip.y - 2.0f * sy}, 0.8f),
                        k.main);
            }
    });
}

}  // namespace

// The base layers must come before the buttons: draw_background overwrites the whole canvas, and
// draw_pad_base would cover the pad's pieces.
Image draw_panel(const PanelState& s, const Fonts& fonts) {
    Image img(kPanelWidth, kPanelHeight);
    draw_background(img);
    draw_separators(img);
    draw_name(img, fonts);
    draw_position_slot(img);
    draw_pad_base(img);

    // At most one button is down at a time. A value of pressed outside 1..32 draws the panel with
    // them all released.
    auto down = [&](int id) { return s.pressed == id; };
    draw_eject(img, down(1));
    draw_power(img, down(2));
    draw_minimize(img, down(3));
    draw_config(img, down(4));
    draw_repeat(img, down(5), s.repeat_on);
    draw_restart(img, down(6));
    draw_about(img, down(7), fonts);
    draw_audio_channel(img, down(8), s.audio_channel);
    draw_volume_decrease(img, down(9));
    draw_mute(img, down(10), s.mute_on);
    draw_volume_increase(img, down(11));
    draw_open_cdrom(img, down(12));
    draw_open_file(img, down(13));
    draw_stop(img, down(14));
    draw_play(img, down(15));
    draw_pause(img, down(16));
    draw_fb(img, down(17));
    draw_ff(img, down(18));
    draw_previous(img, down(19));
    draw_next(img, down(20));
    // Digit d has id 21 + d, so 0 is 21 and 9 is 30.
    for (int d = 0; d <= 9; ++d) draw_digit(img, d, down(21 + d), fonts);
    draw_capture(img, down(31));
    draw_full(img, down(32));
    return img;
}

// The body fills the 5 by 9 image to its edges, so the shading is the knob's whole outline and no
// shadow is drawn.
Image draw_knob() {
    Image img(5, 9, rgb(skin::Black));
    Relief r;
    r.top = mix(rgb(skin::Walnut), rgb(skin::Bronze), 0.5f);
    r.bottom = rgb(skin::Ebony);
    r.sheen_y0 = 0;
    r.sheen_y1 = 9;
    r.light = rgb(skin::Sand);
    r.dark = rgb(skin::Black);
    r.bevel_px = 1.2f;
    r.strength = 1.2f;
    raised(img, rounded_box(0.0f, 0.0f, 5.0f, 9.0f, 0.0f), img.bounds(), r);
    // A grip line down the middle.
    fill(img, rounded_box(2.0f, 2.0f, 3.0f, 7.0f, 0.0f), img.bounds(), rgb(skin::Camel), 1.0f, 0);
    // The grip fills column 2, rows 2 to 6, leaving two pixels free on all four sides.
    return img;
}

}  // namespace skingen
