// One picture conversion kept from frame to frame: decoded pictures to one target size and
// format. Planar 4:2:0 BT.601 pictures (every Video CD's) go through libyuv: converted straight
// into the target at their own size; made larger, their planes are stretched a band of rows at
// a time (bilinear) and each band converted into the target; made smaller, or where the
// machine lacks the plane stretcher, they are converted into a strip of ours that is then
// scaled into the target (a box filter). Other formats and matrices go through libswscale,
// whose context is made again only when the sizes, formats or matrix change.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/plane_stretch.h"

namespace plat::mpeg {

// The matrix a decoded picture's colours are to be read with: BT.709 where the stream says so
// (an MPEG-2 sequence display extension), BT.601 otherwise (every Video CD, unflagged streams).
enum class YuvMatrix { bt601, bt709 };
YuvMatrix matrix_of(const AVFrame* frame);

class Scaler {
public:
    // Converts `frame` to `width` x `height` at `dst` (rows `pitch` bytes apart) in `format`.
    bool convert(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height, AVPixelFormat format);

private:
    bool by_libyuv(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height, AVPixelFormat format);
    bool by_stretched_planes(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height,
                             AVPixelFormat format);
    bool by_swscale(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height, AVPixelFormat format);

    // The picture on its way to another size, kept between pictures.
    std::vector<std::uint8_t> scratch_;
    // Enlarged pictures: a stretcher for each plane, and the band of stretched rows.
    PlaneStretch luma_, chroma_u_, chroma_v_;
    std::vector<std::uint8_t> band_;
    SwsPtr sws_;
    int in_width_ = 0, in_height_ = 0, in_format_ = -1;
    int out_width_ = 0, out_height_ = 0, out_format_ = -1;
    YuvMatrix matrix_ = YuvMatrix::bt601;
    bool full_range_ = false;
};

}  // namespace plat::mpeg
