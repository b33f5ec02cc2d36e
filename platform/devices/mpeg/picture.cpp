#include "platform/devices/mpeg/picture.h"

#include "platform/host.h"

namespace plat::mpeg {

void Picture::set_window(win::HWND hwnd) {
    hwnd_ = hwnd;
    repaint();
}

void Picture::clear() { last_.reset(); }

bool Picture::convert(const AVFrame* frame, int width, int height, std::vector<std::uint32_t>& out) {
    if (width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0) return false;
    const bool same = width == frame->width && height == frame->height;
    sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), width, height,
                                    AV_PIX_FMT_0RGB32, same ? SWS_POINT : SWS_BILINEAR, nullptr,
                                    nullptr, nullptr));
    if (!sws_) return false;
    out.resize(static_cast<std::size_t>(width) * height);
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(out.data()), nullptr, nullptr, nullptr};
    int dst_stride[4] = {width * 4, 0, 0, 0};
    return sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, dst, dst_stride) > 0;
}

void Picture::show(const AVFrame* frame) {
    if (!last_) last_ = make_frame();
    if (!last_) return;
    av_frame_unref(last_.get());
    if (av_frame_ref(last_.get(), frame) < 0) {
        last_.reset();
        return;
    }
    repaint();
}

void Picture::repaint() {
    if (!last_ || !hwnd_) return;
    int width = 0, height = 0;
    if (!client_size(hwnd_, width, height)) return;
    shown_width_ = width;
    shown_height_ = height;
    if (convert(last_.get(), width, height, pixels_))
        present_picture(hwnd_, pixels_.data(), width, height, width);
}

bool Picture::window_resized() const {
    if (!last_ || !hwnd_) return false;
    int width = 0, height = 0;
    return client_size(hwnd_, width, height) && (width != shown_width_ || height != shown_height_);
}

bool Picture::snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (!last_) return false;
    width = display_width_ > 0 ? display_width_ : last_->width;
    height = last_->height;
    return convert(last_.get(), width, height, pixels);
}

}  // namespace plat::mpeg
