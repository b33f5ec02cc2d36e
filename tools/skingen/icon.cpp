#include "icon.h"

#include "paint.h"
#include "palette.h"

namespace skingen {

using skin::rgb;

Image draw_icon() {
    Image img(kIconSize, kIconSize, rgb(skin::Cream), 0.0f);
    Box all = img.bounds();
    Sdf body = rounded_box(1.0f, 1.0f, 31.0f, 31.0f, 7.0f);
    Relief r;
    r.top = mix(rgb(skin::Walnut), rgb(skin::Bronze), 0.35f);
    r.bottom = rgb(skin::Ebony);
    r.sheen_y0 = 1;
    r.sheen_y1 = 31;
    r.light = rgb(skin::Olive);
    r.dark = rgb(skin::Black);
    r.bevel_px = 2.0f;
    r.strength = 1.1f;
    raised(img, body, all, r);

    const Vec2 c{14.5f, 14.5f};
    fill(img, circle(c, 10.0f), all, rgb(skin::Cream));
    fill(img, ring(c, 6.8f, 1.2f), all, mix(rgb(skin::Cream), rgb(skin::Camel), 0.45f));
    fill(img, arc(c, 7.4f, 0.8f, 200.0f, 55.0f), all, rgb(skin::White));
    fill(img, circle(c, 3.6f), all, rgb(skin::Camel));
    fill(img, circle(c, 2.0f), all, rgb(skin::Walnut));

    Sdf play = polygon({{17.6f, 16.4f}, {28.4f, 22.8f}, {17.6f, 29.2f}});
    fill(img, grow(play, 1.2f), all, rgb(skin::Black));
    fill(img, play, all, rgb(skin::Green));
    return img;
}

}  // namespace skingen
