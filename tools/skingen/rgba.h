// Writers for the desktop's icons: PNG files (8-bit RGBA) and a 32-bit BMP with straight alpha
// that the program builds in as its windows' icon.
#pragma once

#include <cstdint>
#include <vector>

#include "icon.h"

namespace skingen {

// Empty when zlib fails (it does not for data in memory).
std::vector<uint8_t> encode_png(const RgbaImage& img);
// 40-byte info header, 32 bits per pixel, BI_RGB, rows bottom first, bytes blue, green, red,
// alpha.
std::vector<uint8_t> encode_bmp32(const RgbaImage& img);

}  // namespace skingen
