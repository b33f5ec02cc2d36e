/*
 * Turns a string into a coverage mask or a width by walking it once with FreeType. Rendering and
 * measuring share layout, which keeps their spacing equal; rendering passes a vector to collect
 * glyph bitmaps, measuring passes null and uses only the pen. The face is shared state, since each
 * layout sets its pixel size and overwrites its glyph slot, so one Font must not be used from two
 * threads at once. The ink functions then scan a finished mask and answer in canvas coordinates.
 */
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

namespace skingen {

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first because it belongs to the library.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::unique_ptr<Font> Font::open(const std::string& path, std::string& error) {
    std::unique_ptr<Font> font(new Font());
    font->impl_ = std::make_unique<Impl>();
    if (FT_Init_FreeType(&font->impl_->library) != 0) {
        error = "FreeType does not start";
        return nullptr;
    }
    if (FT_New_Face(font->impl_->library, path.c_str(), 0, &font->impl_->face) != 0) {
        error = "cannot open the font " + path;
        return nullptr;
    }
    return font;
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
Font::~Font() = default;

namespace {

struct Placed {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;
};

// Lays out the text; returns the glyph bitmaps at their places and the pen's end.
int layout(FT_Face face, const std::string& text, int px, int x, int baseline_y, int extra_px,
           std::vector<Placed>* out) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    // The pen counts 1/64 pixels, so fractional advances add up without loss and are rounded only
    // for placement: a pen of 100 gives (100 + 32) / 64 = 2.
    long pen = static_cast<long>(x) * 64;
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, ch);
        // Glyph 0 means the font lacks the character, and previous is also 0 at the start, so
        // neither case is kerned.
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        if (out) {
            // The bitmap is copied because the next FT_Load_Glyph reuses the slot. Rows are read
            // by pitch, which may exceed the width, and stored without gaps.
            Placed p;
            p.left = static_cast<int>((pen + 32) / 64) + slot->bitmap_left;
            // bitmap_top counts upward from the baseline while canvas y grows downward, hence the
            // subtraction.
            p.top = baseline_y - slot->bitmap_top;
            p.width = static_cast<int>(slot->bitmap.width);
            p.height = static_cast<int>(slot->bitmap.rows);
            p.coverage.resize(static_cast<size_t>(p.width) * p.height);
            for (int j = 0; j < p.height; ++j)
                for (int i = 0; i < p.width; ++i)
                    p.coverage[static_cast<size_t>(j) * p.width + i] =
                        slot->bitmap.buffer[j * slot->bitmap.pitch + i];
            out->push_back(std::move(p));
        }
        pen += slot->advance.x + static_cast<long>(extra_px) * 64;
        previous = glyph;
    }
    return static_cast<int>((pen + 32) / 64);
}

}  // namespace

Mask Font::render(const std::string& text, int px, int x, int baseline_y, int extra_px) const {
    std::vector<Placed> glyphs;
    layout(impl_->face, text, px, x, baseline_y, extra_px, &glyphs);
    Mask m;
    if (glyphs.empty()) return m;
    int x0 = glyphs[0].left, y0 = glyphs[0].top, x1 = x0, y1 = y0;
    for (const Placed& g : glyphs) {
        x0 = std::min(x0, g.left);
        y0 = std::min(y0, g.top);
        x1 = std::max(x1, g.left + g.width);
        y1 = std::max(y1, g.top + g.height);
    }
    m.x = x0;
    m.y = y0;
    m.width = x1 - x0;
    m.height = y1 - y0;
    m.alpha.assign(static_cast<size_t>(m.width) * m.height, 0.0f);
    for (const Placed& g : glyphs)
        for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i) {
                float& a = m.alpha[static_cast<size_t>(g.top - y0 + j) * m.width + (g.left - x0 + i)];
                // Overlapping glyphs add up and stop at full coverage: 200 and 100 would give
                // 1.18, stored as 1.
                a = std::min(1.0f, a + g.coverage[static_cast<size_t>(j) * g.width + i] / 255.0f);
            }
    return m;
}

int Font::measure(const std::string& text, int px, int extra_px) const {
    // layout adds the spacing after the last character too, so one is taken off: three characters
    // with 2 extra pixels gain 4, not 6.
    return layout(impl_->face, text, px, 0, 0, extra_px, nullptr) - extra_px;
}

void ink_columns(const Mask& m, int& first, int& last) {
    // These starting values leave first greater than last when no pixel exceeds the 0.25
    // threshold, which is how a caller can recognise a mask without ink.
    first = m.width;
    last = -1;
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i)
            if (m.at(i, j) > 0.25f) {
                first = std::min(first, i);
                last = std::max(last, i);
            }
    first += m.x;
    last += m.x;
}

void ink_rows(const Mask& m, int& first, int& last) {
    first = m.height;
    last = -1;
    for (int j = 0; j < m.height; ++j)
        for (int i = 0; i < m.width; ++i)
            if (m.at(i, j) > 0.25f) {
                first = std::min(first, j);
                last = std::max(last, j);
            }
    first += m.y;
    last += m.y;
}

}  // namespace skingen
