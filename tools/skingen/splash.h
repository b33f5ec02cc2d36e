// Bitmap 213, the start-up picture: a dusk landscape with the name and the makers' line.
#pragma once

#include "image.h"
#include "palette.h"
#include "panel.h"

namespace skingen {

struct SplashFonts {
    const Font* bold = nullptr;
    const Font* regular = nullptr;
};

Image draw_splash(const SplashFonts& fonts);

constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 300;
constexpr int kSplashColours = 252;

}  // namespace skingen
