// Planar 4:2:0 pictures (limited range, BT.601, as libswscale reads them by default) to 32-bit
// pixels at their own size: the conversion every shown MPEG picture goes through. With AVX2,
// sixteen pixels a step, it takes well under half of libswscale's time and comes within one step
// of the exact colours (libswscale's own comes within three).
#pragma once

#include <cstdint>

namespace plat::mpeg {

struct YuvPlanes {
    const std::uint8_t* y;
    const std::uint8_t* u;
    const std::uint8_t* v;
    int y_pitch, u_pitch, v_pitch;
    int width, height;
};

// Byte order of the 32-bit pixels in memory; the fourth byte is 0xFF.
enum class RgbOrder { bgrx, rgbx };

// Whether the fast conversion runs on this processor; without it the caller uses libswscale.
bool yuv420_to_rgb32_available();

void yuv420_to_rgb32(const YuvPlanes& in, std::uint8_t* dst, int pitch, RgbOrder order);

}  // namespace plat::mpeg
