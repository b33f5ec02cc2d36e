/*
 * Paints the start-up picture pixel by pixel from formulas and noise, then lays four lines of text
 * over it. scene picks sky and hills above the horizon or water below it, and the water calls sky
 * again at a mirrored height, so a change to the sky shows in its reflection too. The landscape
 * must be complete before the text, which is blended into the pixels already there.
 */
#include "splash.h"

#include <cmath>

#include "noise.h"
#include "paint.h"

namespace skingen {

namespace {

float smoothstep(float e0, float e1, float x) {
    // The edges may be given in falling order for a fade-out: smoothstep(17, 15, d) is 0 at d =
    // 17, 0.5 at 16 and 1 at 15.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Rgb add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

constexpr float kHorizon = 200.0f;
const Vec2 kSun{292.0f, 160.0f};

Rgb sky(float x, float y) {
    float t = y / kHorizon;
    Rgb c = mix(rgb8(18, 22, 64), rgb8(112, 66, 128), smoothstep(0.0f, 0.65f, t));
    c = mix(c, rgb8(248, 156, 86), smoothstep(0.45f, 1.0f, t));
    // Stretching y by 1.3 flattens the glow and the disc: the 17-pixel limit below is reached
    // about 13 pixels above or below the centre.
    float d = std::hypot(x - kSun.x, (y - kSun.y) * 1.3f);
    c = add(c, scale(rgb8(255, 170, 90), 0.55f * std::exp(-d / 55.0f)));
    // Long clouds, lit from below by the low sun.
    float cl = fbm(x * 0.006f, y * 0.035f, 5, 41u);
    float cover = smoothstep(0.52f, 0.75f, cl) * smoothstep(20.0f, 60.0f, y) * (1.0f - smoothstep(150.0f, 190.0f, y));
    Rgb lit = mix(rgb8(92, 54, 104), rgb8(255, 186, 150), smoothstep(60.0f, 180.0f, y) * 0.8f);
    c = mix(c, lit, cover * 0.75f);
    if (d < 17.0f) c = mix(c, rgb8(255, 240, 200), smoothstep(17.0f, 15.0f, d));
    return c;
}

// y grows downwards, so subtracting raises the hill. The noise's second coordinate is fixed, which
// makes the outline depend on x alone.
float ridge(float x, float base, float height, float freq, uint32_t seed) {
    return base - height * fbm(x * freq, 0.5f, 5, seed);
}

Rgb scene(int px, int py) {
    const float x = px + 0.5f, y = py + 0.5f;
    Rgb c;
    if (y < kHorizon) {
        c = sky(x, y);
        float far = ridge(x, 196.0f, 46.0f, 0.012f, 53u);
        float near = ridge(x, 204.0f, 30.0f, 0.021f, 67u);
        if (y > far) c = mix(rgb8(118, 72, 118), c, 0.35f * smoothstep(far, far + 30.0f, y) + 0.2f);
        // The near hill replaces the colour outright, so it has to come after the far one to hide
        // it.
        if (y > near) c = mix(rgb8(46, 28, 62), rgb8(70, 40, 76), fbm(x * 0.08f, y * 0.08f, 3, 71u));
    } else {
        // Water mirrors the sky, darker and rippled, with the sun's path across it.
        float depth = (y - kHorizon) / (300.0f - kHorizon);
        float ripple = fbm(x * 0.02f, y * 0.45f, 4, 83u) - 0.5f;
        // Each row down the water climbs 1.6 rows up the sky. Without ripple, y = 250.5 looks at
        // 200 - 50.5 * 1.6 = 119.2.
        float my = kHorizon - (y - kHorizon) * 1.6f + ripple * 18.0f;
        c = scale(sky(x + ripple * 10.0f, std::max(my, 0.0f)), 0.55f - 0.3f * depth);
        float path = std::exp(-std::fabs(x - kSun.x + ripple * 30.0f) / (14.0f + depth * 40.0f));
        float glint = smoothstep(0.55f, 0.8f, fbm(x * 0.06f, y * 0.9f, 3, 97u));
        c = add(c, scale(rgb8(255, 190, 120), path * (0.35f + 0.65f * glint) * (1.0f - depth * 0.5f)));
        // The arguments must match the near ridge above the horizon, or the reflection would not
        // line up with its hill. A ridge at 190 darkens the water down to 205, and one below the
        // horizon darkens none.
        float near = ridge(x, 204.0f, 30.0f, 0.021f, 67u);
        if (y < kHorizon + (kHorizon - near) * 0.5f) c = mix(c, rgb8(30, 20, 42), 0.6f);
    }
    // Vignette and film grain.
    float vx = (x - 200.0f) / 200.0f, vy = (y - 150.0f) / 150.0f;
    // The sum of squares is 0 in the middle and about 2 in the corners, where the brightness falls
    // to roughly 0.44.
    c = scale(c, 1.0f - 0.28f * (vx * vx + vy * vy));
    float g = hash_gauss(px, py, 5u) * 0.022f;
    return {c.r + g, c.g + g * 0.9f, c.b + g * 1.1f};
}

void text_with_shadow(Image& img, const Mask& m, Rgb top, Rgb bottom, float shadow) {
    // The shadow goes down first so that the letters cover it.
    stamp(img, blur(dilate(m, 1), 2), 3, 4, rgb8(10, 6, 20), shadow);
    int y0 = m.y, y1 = m.y + m.height;
    for (int j = 0; j < m.height; ++j) {
        // The gradient spans the mask's own height, so the end colours follow the rendered text
        // and not the picture.
        float t = (j + 0.5f) / static_cast<float>(y1 - y0);
        Rgb c = mix(top, bottom, t);
        for (int i = 0; i < m.width; ++i) img.blend(m.x + i, m.y + j, c, m.at(i, j), 0);
    }
}

}  // namespace

Image draw_splash(const SplashFonts& fonts) {
    Image img(kSplashWidth, kSplashHeight);
    for (int y = 0; y < kSplashHeight; ++y)
        for (int x = 0; x < kSplashWidth; ++x) img.at(x, y) = scene(x, y);

    const std::string name = "Vornet";
    // Size and the last argument must match those given to render, or the title would be off
    // centre. Both font pointers must be set, as they are used without a check.
    int w = fonts.bold->measure(name, 76, 2);
    Mask title = fonts.bold->render(name, 76, 200 - w / 2, 112, 2);
    text_with_shadow(img, title, rgb8(255, 238, 190), rgb8(232, 132, 58), 0.7f);

    const std::string sub = "Video CD and MPEG player";
    w = fonts.regular->measure(sub, 18);
    text_with_shadow(img, fonts.regular->render(sub, 18, 200 - w / 2, 142), rgb8(255, 244, 228),
                     rgb8(250, 220, 200), 0.6f);

    const std::string maker = "Vornet developers";
    text_with_shadow(img, fonts.regular->render(maker, 13, 16, 284), rgb8(240, 232, 236),
                     rgb8(220, 210, 220), 0.6f);
    const std::string version = "Version 3.41";
    w = fonts.regular->measure(version, 13);
    // Ending at 384 leaves 16 pixels on the right, matching the makers' line that starts at 16.
    text_with_shadow(img, fonts.regular->render(version, 13, 384 - w, 284), rgb8(240, 232, 236),
                     rgb8(220, 210, 220), 0.6f);
    return img;
}

}  // namespace skingen
