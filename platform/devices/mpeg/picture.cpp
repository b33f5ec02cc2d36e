/*
 * Keeps the last decoded frame and puts it in a window, a framebuffer or a pixel vector. Both show
 * and set_window end in repaint, which tries show_on_gpu first and otherwise draws between
 * begin_picture and end_picture. That second path and draw_picture share draw, which blacks the
 * bars and scales the frame into the rest. Either path records the size it showed, which
 * window_resized compares with the client area.
 */
#include "platform/devices/mpeg/picture.h"

#include <cstring>

#include "platform/picture_fit.h"

namespace plat::mpeg {

namespace {

// The formats as bytes in memory (a little-endian machine): XRGB8888 is B, G, R, X. BGRA and
// not BGR0, so the kept conversion is found again (see Scaler).
AVPixelFormat av_format(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::xbgr8888: return AV_PIX_FMT_RGBA;
        case PixelLayout::rgb565: return AV_PIX_FMT_RGB565;
        case PixelLayout::xrgb8888: break;
    }
    return AV_PIX_FMT_BGRA;
}

int bytes_per_pixel(PixelLayout layout) { return layout == PixelLayout::rgb565 ? 2 : 4; }

// Bounds are half-open, y in rows and x in pixels. x1 must not be below x0, since the difference
// becomes an unsigned size.
void clear_rows(const PictureTarget& t, int y0, int y1, int x0, int x1) {
    const int bpp = bytes_per_pixel(t.layout);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
        std::memset(row + static_cast<std::ptrdiff_t>(x0) * bpp, 0, static_cast<std::size_t>(x1 - x0) * bpp);
    }
}

}  // namespace

// Both display paths hand this object to the backend as the picture's source, so it is withdrawn
// before the object goes.
Picture::~Picture() { forget_picture_source(this); }

void Picture::set_window(win::HWND hwnd) {
    if (hwnd != hwnd_) forget_picture_source(this);
    hwnd_ = hwnd;
    repaint();
}

// Nothing is redrawn; until the next show, repaint and draw_picture do nothing and snapshot
// returns false.
void Picture::clear() { last_.reset(); }

void Picture::show(FramePtr frame) {
    if (!frame) return;
    last_ = std::move(frame);
    repaint();
}

// Callers check last_ first; it is dereferenced here unchecked.
PictureRect Picture::draw(const PictureTarget& t, Scaler& scaler) {
    const int pw = display_width_ > 0 ? display_width_ : last_->width;
    const PictureRect r = fit_picture(pw, last_->height, t.width, t.height);
    // The bars: above and below, left and right of the picture.
    clear_rows(t, 0, r.y, 0, t.width);
    clear_rows(t, r.y + r.height, t.height, 0, t.width);
    if (r.x > 0) clear_rows(t, r.y, r.y + r.height, 0, r.x);
    if (r.x + r.width < t.width) clear_rows(t, r.y, r.y + r.height, r.x + r.width, t.width);
    // At pitch 1280 in rgb565, r.y = 10 and r.x = 8 start at byte 10 * 1280 + 8 * 2 = 12816.
    std::uint8_t* at = t.pixels + static_cast<std::ptrdiff_t>(r.y) * t.pitch +
                       static_cast<std::ptrdiff_t>(r.x) * bytes_per_pixel(t.layout);
    scaler.convert(last_.get(), at, t.pitch, r.width, r.height, av_format(t.layout));
    return r;
}

bool Picture::show_on_gpu() {
    if (last_->format != AV_PIX_FMT_YUV420P) return false;
    int width = 0, height = 0;
    if (!client_size(hwnd_, width, height) || width <= 0 || height <= 0) return false;
    YuvPicture p;
    for (int i = 0; i < 3; ++i) {
        p.planes[i] = last_->data[i];
        p.pitches[i] = last_->linesize[i];
    }
    p.width = last_->width;
    p.height = last_->height;
    p.bt709 = matrix_of(last_.get()) == YuvMatrix::bt709;
    const int pw = display_width_ > 0 ? display_width_ : last_->width;
    if (!show_yuv_picture(hwnd_, p, this, fit_picture(pw, last_->height, width, height))) return false;
    // Set only on success; after a false return, repaint records the target's size instead.
    shown_width_ = width;
    shown_height_ = height;
    return true;
}

void Picture::repaint() {
    if (!last_ || !hwnd_) return;
    if (show_on_gpu()) return;
    PictureTarget t;
    if (!begin_picture(hwnd_, t)) return;
    shown_width_ = t.width;
    shown_height_ = t.height;
    const PictureRect area = draw(t, to_screen_);
    end_picture(hwnd_, this, area);
}

void Picture::draw_picture(const PictureTarget& target) {
    if (last_) draw(target, to_framebuffer_);
}

// A client size that cannot be read counts as not resized.
bool Picture::window_resized() const {
    if (!last_ || !hwnd_) return false;
    int width = 0, height = 0;
    return client_size(hwnd_, width, height) && (width != shown_width_ || height != shown_height_);
}

bool Picture::snapshot(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (!last_) return false;
    width = display_width_ > 0 ? display_width_ : last_->width;
    height = last_->height;
    // Rows are packed: 384 x 288 gives 110592 pixels, 1536 bytes per row. The outputs have already
    // changed if convert then returns false.
    pixels.resize(static_cast<std::size_t>(width) * height);
    return to_snapshot_.convert(last_.get(), reinterpret_cast<std::uint8_t*>(pixels.data()), width * 4, width, height,
                                AV_PIX_FMT_BGRA);
}

}  // namespace plat::mpeg
