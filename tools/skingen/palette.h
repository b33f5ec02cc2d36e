// The skin's 20 colours and the quantisers that map a canvas onto a colour table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image.h"

namespace skingen {

struct Colour8 {
    uint8_t r = 0, g = 0, b = 0;
};

// The colour table of every skin bitmap, in the order it is stored. Entry 14 is 7B 6B 52 in the
// bitmaps (the panel's logical palette holds 7B 6B 20 there; the bitmaps' own value shows).
const std::array<Colour8, 20>& skin_colours();

// Names for the entries the artwork uses, so the drawing code reads as colours, not numbers.
namespace skin {
enum : int {
    White = 0, Pearl = 1, Taupe = 2, Cream = 3, Sand = 4, Stone = 5, Linen = 6, Dust = 7,
    Tan = 8, Camel = 9, Umber = 10, Ochre = 11, Bronze = 12, Walnut = 13, Olive = 14,
    Ebony = 15, Bark = 16, DarkGreen = 17, Green = 18, Black = 19,
};
Rgb rgb(int index);
}  // namespace skin

// Nearest entry of a colour table, by a perceptually weighted distance.
int nearest(const std::vector<Colour8>& table, Rgb c);

// Maps the canvas onto the table with a dither that depends on the position only (part ordered,
// part grain), scaled by each pixel's dither weight. The result of a pixel depends only on its colour, weight and position, so two
// canvases that agree on a region quantise to the same indices there.
IndexedImage quantise_positional(const Image& img, const std::vector<Colour8>& table,
                              float amplitude, int origin_x = 0, int origin_y = 0);

// A table of count colours fitted to the picture by median cut.
std::vector<Colour8> median_cut(const Image& img, int count);

// Maps the canvas onto the table with Floyd-Steinberg error diffusion.
IndexedImage quantise_diffused(const Image& img, const std::vector<Colour8>& table);

}  // namespace skingen
