#include "platform/devices/mpeg/scaler.h"

namespace plat::mpeg {

bool Scaler::convert(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height, AVPixelFormat format) {
    if (!frame || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0) return false;
    // Keyed here, not by sws_getCachedContext: libswscale stores some formats under another
    // name (0RGB32 as BGRA) and would then never find its own context again.
    if (!sws_ || in_width_ != frame->width || in_height_ != frame->height || in_format_ != frame->format ||
        out_width_ != width || out_height_ != height || out_format_ != format) {
        const bool same = width == frame->width && height == frame->height;
        sws_.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                  height, format, same ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws_) return false;
        in_width_ = frame->width;
        in_height_ = frame->height;
        in_format_ = frame->format;
        out_width_ = width;
        out_height_ = height;
        out_format_ = format;
    }
    std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {pitch, 0, 0, 0};
    return sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

}  // namespace plat::mpeg
