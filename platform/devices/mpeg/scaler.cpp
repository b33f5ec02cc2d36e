#include "platform/devices/mpeg/scaler.h"

#include "platform/devices/mpeg/yuv_to_rgb.h"

namespace plat::mpeg {

bool Scaler::convert(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height, AVPixelFormat format) {
    if (!frame || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0) return false;
    // A decoded MPEG picture shown at its own size: the common case, done in one pass.
    if (frame->format == AV_PIX_FMT_YUV420P && width == frame->width && height == frame->height &&
        (format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_RGBA) && yuv420_to_rgb32_available()) {
        const YuvPlanes in{frame->data[0],     frame->data[1],     frame->data[2], frame->linesize[0],
                           frame->linesize[1], frame->linesize[2], width,          height};
        yuv420_to_rgb32(in, dst, pitch, format == AV_PIX_FMT_BGRA ? RgbOrder::bgrx : RgbOrder::rgbx);
        return true;
    }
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
