// One picture conversion kept from frame to frame: decoded pictures of one size and format to
// one target size and format. The context is made again only when one of them changes.
#pragma once

#include <cstdint>

#include "platform/devices/mpeg/av_ptr.h"

namespace plat::mpeg {

class Scaler {
public:
    // Converts `frame` to `width` x `height` at `dst` (rows `pitch` bytes apart) in `format`.
    bool convert(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height, AVPixelFormat format);

private:
    SwsPtr sws_;
    int in_width_ = 0, in_height_ = 0, in_format_ = -1;
    int out_width_ = 0, out_height_ = 0, out_format_ = -1;
};

}  // namespace plat::mpeg
