// Text rendering with SDL2_ttf. Only this file and the SDL backend see SDL headers; the font
// file comes from fontconfig (font_lookup.cpp).
#include "platform/core/font.h"
#include "platform/core/font_lookup.h"
#include "platform/i18n.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace plat {
namespace {

// Measures UTF-8 text and blends it into a framebuffer. Both jobs take their font from one shared
// cache, which starts SDL2_ttf on the first request and opens the font file once per size and
// weight. If no font can be had, measuring returns an estimate and drawing does nothing, so layout
// still works without text.
constexpr int kDefaultPointSize = 13;  // about the height of the old system font's cell

std::string font_path(bool bold) { return find_font_file(bold); }

struct FontCloser {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

class Fonts {
public:
    TTF_Font* get(int size, bool bold) {
        if (!ready_) {
            // Set before the attempt, so the library is started once at most and a failure is
            // reported once and then stays.
            ready_ = true;
            ok_ = TTF_WasInit() || TTF_Init() == 0;
            if (!ok_)
                std::fprintf(stderr, "vornet: %s\n",
                             plat::formatted(_("text output unavailable: %s"), TTF_GetError()).c_str());
        }
        if (!ok_) return nullptr;
        auto key = std::make_pair(size, bold);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second.get();
        const std::string path = font_path(bold);
        TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), size);
        // One message covers all sizes and weights.
        if (!f && !warned_) {
            warned_ = true;
            if (path.empty())
                std::fprintf(stderr, "vornet: %s\n", _("fontconfig finds no DejaVu Sans (install fonts-dejavu-core)"));
            else
                std::fprintf(stderr, "vornet: %s\n",
                             plat::formatted(_("cannot open %s (install fonts-dejavu-core)"), path.c_str()).c_str());
        }
        // A null is stored too, so a font that failed to open is not looked for again at each
        // text.
        fonts_[key].reset(f);
        return f;
    }

private:
    bool ready_ = false, ok_ = false, warned_ = false;
    std::map<std::pair<int, bool>, std::unique_ptr<TTF_Font, FontCloser>> fonts_;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

}  // namespace

TextSize measure_text(std::string_view text, int point_size, bool bold) {
    TTF_Font* f = fonts().get(point_size ? point_size : kDefaultPointSize, bold);
    // Estimates 7 pixels a byte, not a character: "abc" gives 21 by 16.
    if (!f) return {static_cast<int>(text.size()) * 7, 16};
    // SDL2_ttf wants a terminating zero, which a string_view need not have.
    std::string s(text);
    int w = 0, h = 0;
    // Empty text has no width but keeps the line height.
    if (s.empty()) return {0, TTF_FontHeight(f)};
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return {w, h};
}

void draw_text(Framebuffer& fb, int x, int y, std::string_view text, std::uint32_t rgb,
               const win::RECT& clip, int point_size, bool bold) {
    TTF_Font* f = fonts().get(point_size ? point_size : kDefaultPointSize, bold);
    if (!f || text.empty()) return;
    std::string s(text);
    // Only the coverage in the alpha byte is used; the colour comes from rgb during blending.
    SDL_Color white{255, 255, 255, 255};
    std::unique_ptr<SDL_Surface, SurfaceFree> glyphs(TTF_RenderUTF8_Blended(f, s.c_str(), white));
    if (!glyphs) return;
    std::unique_ptr<SDL_Surface, SurfaceFree> argb(
        SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) return;
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Limits to framebuffer, clip and glyph surface at once, which keeps both pixel indexes in
    // range. With x = -3, drawing starts at column 0 and reads source column 3.
    const int x0 = std::max<int>({0, clip.left, x}), x1 = std::min<int>({fb.width, clip.right, x + argb->w});
    const int y0 = std::max<int>({0, clip.top, y}), y1 = std::min<int>({fb.height, clip.bottom, y + argb->h});
    for (int py = y0; py < y1; ++py) {
        // The pitch counts bytes, so the row is found before the cast to pixels.
        const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                                 (py - y) * argb->pitch);
        std::uint32_t* dst = fb.row(py);
        for (int px = x0; px < x1; ++px) {
            const unsigned a = src[px - x] >> 24;
            if (!a) continue;
            const std::uint32_t d = dst[px];
            const int dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            // Alpha weighs text against background: black at 128 over white gives 255 * 127 / 255
            // = 127.
            const int nr = (r * a + dr * (255 - a)) / 255, ng = (g * a + dg * (255 - a)) / 255,
                      nb = (b * a + db * (255 - a)) / 255;
            dst[px] = (static_cast<std::uint32_t>(nr) << 16) | (static_cast<std::uint32_t>(ng) << 8) |
                      static_cast<std::uint32_t>(nb);
        }
    }
}

}  // namespace plat
