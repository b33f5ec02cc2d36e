// Text through FreeType: a run of characters rendered into a coverage mask.
#pragma once

#include <memory>
#include <string>

#include "paint.h"

namespace skingen {

class Font {
public:
    // Opens a font file; on failure returns null and says why in error.
    static std::unique_ptr<Font> open(const std::string& path, std::string& error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The text at pixel size px, its pen starting at x on the baseline y, with extra_px added
    // after each character. The mask is the text's ink box.
    Mask render(const std::string& text, int px, int x, int baseline_y, int extra_px = 0) const;
    // Advance width of the text in pixels.
    int measure(const std::string& text, int px, int extra_px = 0) const;

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The mask's horizontal ink extent, for centring: first and last column with any coverage.
void ink_columns(const Mask& m, int& first, int& last);
void ink_rows(const Mask& m, int& first, int& last);

}  // namespace skingen
