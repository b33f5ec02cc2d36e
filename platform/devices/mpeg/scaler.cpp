#include "platform/devices/mpeg/scaler.h"

#include <algorithm>

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include "platform/devices/mpeg/libyuv_rows.h"

namespace plat::mpeg {

namespace {

bool full_range(const AVFrame* frame) { return frame->color_range == AVCOL_RANGE_JPEG; }

// libyuv's BT.601 constants for a range. Its "ARGB" is B, G, R, A in memory; R, G, B, A is had
// by swapping the chroma planes and taking the constants made for that order (`swapped`).
const libyuv::YuvConstants* constants_for(bool full, bool swapped) {
    if (full) return swapped ? &libyuv::kYvuJPEGConstants : &libyuv::kYuvJPEGConstants;
    return swapped ? &libyuv::kYvuI601Constants : &libyuv::kYuvI601Constants;
}

int aligned(int bytes) { return (bytes + 63) / 64 * 64; }

// Target rows scaled a band at a time (fewer where the picture shrinks).
constexpr int kBandRows = 64;
// Target rows of stretched planes converted at a time: even, so each band starts a chroma row.
constexpr int kStretchBandRows = 16;

}  // namespace

YuvMatrix matrix_of(const AVFrame* frame) {
    return frame && frame->colorspace == AVCOL_SPC_BT709 ? YuvMatrix::bt709 : YuvMatrix::bt601;
}

bool Scaler::convert(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height, AVPixelFormat format) {
    if (!frame || !dst || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0) return false;
    // libyuv as packaged holds BT.709's blue factor (2.112) at 2.0 in its vector code, some 13
    // steps off in strong blues and yellows: those pictures go through libswscale.
    if (frame->format == AV_PIX_FMT_YUV420P && matrix_of(frame) == YuvMatrix::bt601 &&
        (format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_RGBA || format == AV_PIX_FMT_RGB565))
        return by_libyuv(frame, dst, pitch, width, height, format);
    return by_swscale(frame, dst, pitch, width, height, format);
}

bool Scaler::by_libyuv(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height,
                       AVPixelFormat format) {
    choose_libyuv_rows();
    const std::uint8_t* y = frame->data[0];
    const std::uint8_t* u = frame->data[1];
    const std::uint8_t* v = frame->data[2];
    int y_pitch = frame->linesize[0], u_pitch = frame->linesize[1], v_pitch = frame->linesize[2];
    const bool same_size = width == frame->width && height == frame->height;
    const bool full = full_range(frame);
    if (!same_size && by_stretched_planes(frame, dst, pitch, width, height, format)) return true;
    if (format == AV_PIX_FMT_RGB565) {
        // Rare (a 16-bit screen): the planes are scaled, then converted.
        if (!same_size) {
            const int cw = (width + 1) / 2, ch = (height + 1) / 2;
            const int sy = aligned(width), sc = aligned(cw);
            const std::size_t luma = static_cast<std::size_t>(sy) * height, chroma = static_cast<std::size_t>(sc) * ch;
            if (scratch_.size() < luma + 2 * chroma) scratch_.resize(luma + 2 * chroma);
            std::uint8_t* to_y = scratch_.data();
            std::uint8_t* to_u = to_y + luma;
            std::uint8_t* to_v = to_u + chroma;
            if (libyuv::I420Scale(y, y_pitch, u, u_pitch, v, v_pitch, frame->width, frame->height, to_y, sy, to_u,
                                  sc, to_v, sc, width, height, libyuv::kFilterBox) != 0)
                return false;
            y = to_y, u = to_u, v = to_v;
            y_pitch = sy, u_pitch = v_pitch = sc;
        }
        return libyuv::I420ToRGB565Matrix(y, y_pitch, u, u_pitch, v, v_pitch, dst, pitch,
                                          constants_for(full, false), width, height) == 0;
    }
    const bool swapped = format == AV_PIX_FMT_RGBA;
    if (swapped) std::swap(u, v), std::swap(u_pitch, v_pitch);
    const libyuv::YuvConstants* constants = constants_for(full, swapped);
    if (same_size)
        return libyuv::I420ToARGBMatrix(y, y_pitch, u, u_pitch, v, v_pitch, dst, pitch, constants, width, height) == 0;
    // Converted at the source size, then scaled as 32-bit pixels: libyuv's horizontal filter is
    // scalar per pixel, and one pass over four bytes costs less than three over the planes. A
    // band of target rows at a time, from the source rows it reads converted into a strip: the
    // strip stays in the cache and no picture-sized buffer is kept.
    const int src_w = frame->width, src_h = frame->height;
    const int rgb_pitch = aligned(src_w * 4);
    // Rows the filter may read beyond a band's own (a box filter reads a whole step each way).
    const int margin = src_h / height + 2;
    // Bands of about kBandRows source rows, however far the picture shrinks.
    const int band = std::max(1, static_cast<int>(std::min<std::int64_t>(
                                     kBandRows, static_cast<std::int64_t>(kBandRows) * height / src_h)));
    const int band_src_rows = static_cast<int>((static_cast<std::int64_t>(band) * src_h + height - 1) / height);
    const std::size_t strip_rows = static_cast<std::size_t>(std::min(src_h, band_src_rows + 2 * margin + 2));
    // A strip of another size is made anew: the old one's memory goes back, not kept behind.
    if (scratch_.size() != strip_rows * rgb_pitch) std::vector<std::uint8_t>(strip_rows * rgb_pitch).swap(scratch_);
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        const auto first = static_cast<int>(static_cast<std::int64_t>(top) * src_h / height);
        const auto last = static_cast<int>((static_cast<std::int64_t>(top + rows) * src_h + height - 1) / height);
        // An even first row: it starts a row of chroma.
        const int r0 = std::max(0, first - margin) & ~1;
        const int r1 = std::min({src_h, last + margin, r0 + static_cast<int>(strip_rows)});
        if (libyuv::I420ToARGBMatrix(y + static_cast<std::ptrdiff_t>(r0) * y_pitch, y_pitch,
                                     u + static_cast<std::ptrdiff_t>(r0 / 2) * u_pitch, u_pitch,
                                     v + static_cast<std::ptrdiff_t>(r0 / 2) * v_pitch, v_pitch, scratch_.data(),
                                     rgb_pitch, constants, src_w, r1 - r0) != 0)
            return false;
        // The scaler is given the whole source's geometry, placed so that row r0 is the strip's
        // first: it reads only rows r0 to r1 for this band.
        const auto strip_top = reinterpret_cast<std::uintptr_t>(scratch_.data()) -
                               static_cast<std::uintptr_t>(r0) * static_cast<std::uintptr_t>(rgb_pitch);
        if (libyuv::ARGBScaleClip(reinterpret_cast<const std::uint8_t*>(strip_top), rgb_pitch, src_w, src_h, dst,
                                  pitch, width, height, 0, top, width, rows, libyuv::kFilterBox) != 0)
            return false;
    }
    return true;
}

// Enlarged: the three planes stretched into a band of rows and the band converted, top to
// bottom. The band is small enough to stay in the cache between the two steps.
bool Scaler::by_stretched_planes(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height,
                                 AVPixelFormat format) {
    const int src_cw = (frame->width + 1) / 2, src_ch = (frame->height + 1) / 2;
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    if (!PlaneStretch::available() || !luma_.prepare(frame->width, frame->height, width, height) ||
        !chroma_u_.prepare(src_cw, src_ch, cw, ch) || !chroma_v_.prepare(src_cw, src_ch, cw, ch))
        return false;
    const std::uint8_t* y = frame->data[0];
    const std::uint8_t* u = frame->data[1];
    const std::uint8_t* v = frame->data[2];
    int u_pitch = frame->linesize[1], v_pitch = frame->linesize[2];
    const bool swapped = format == AV_PIX_FMT_RGBA;
    if (swapped) std::swap(u, v), std::swap(u_pitch, v_pitch);
    const libyuv::YuvConstants* constants = constants_for(full_range(frame), swapped);
    const int luma_pitch = luma_.padded_width(), chroma_pitch = chroma_u_.padded_width();
    const std::size_t luma_bytes = static_cast<std::size_t>(luma_pitch) * kStretchBandRows;
    const std::size_t chroma_bytes = static_cast<std::size_t>(chroma_pitch) * (kStretchBandRows / 2);
    if (band_.size() != luma_bytes + 2 * chroma_bytes) std::vector<std::uint8_t>(luma_bytes + 2 * chroma_bytes).swap(band_);
    std::uint8_t* band_y = band_.data();
    std::uint8_t* band_u = band_y + luma_bytes;
    std::uint8_t* band_v = band_u + chroma_bytes;
    luma_.start(), chroma_u_.start(), chroma_v_.start();
    for (int top = 0; top < height; top += kStretchBandRows) {
        const int rows = std::min(kStretchBandRows, height - top);
        const int chroma_rows = (rows + 1) / 2;
        luma_.rows(y, frame->linesize[0], band_y, luma_pitch, top, rows);
        chroma_u_.rows(u, u_pitch, band_u, chroma_pitch, top / 2, chroma_rows);
        chroma_v_.rows(v, v_pitch, band_v, chroma_pitch, top / 2, chroma_rows);
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(top) * pitch;
        const int failed =
            format == AV_PIX_FMT_RGB565
                ? libyuv::I420ToRGB565Matrix(band_y, luma_pitch, band_u, chroma_pitch, band_v, chroma_pitch, out,
                                             pitch, constants, width, rows)
                : libyuv::I420ToARGBMatrix(band_y, luma_pitch, band_u, chroma_pitch, band_v, chroma_pitch, out, pitch,
                                           constants, width, rows);
        if (failed) return false;
    }
    return true;
}

bool Scaler::by_swscale(const AVFrame* frame, std::uint8_t* dst, int pitch, int width, int height,
                        AVPixelFormat format) {
    const YuvMatrix matrix = matrix_of(frame);
    const bool full = full_range(frame);
    // Keyed here, not by sws_getCachedContext: libswscale stores some formats under another
    // name (0RGB32 as BGRA) and would then never find its own context again.
    if (!sws_ || in_width_ != frame->width || in_height_ != frame->height || in_format_ != frame->format ||
        out_width_ != width || out_height_ != height || out_format_ != format || matrix_ != matrix ||
        full_range_ != full) {
        const bool same = width == frame->width && height == frame->height;
        sws_.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                                  height, format, same ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws_) return false;
        // The matrix the picture was made with, to full-range RGB. libswscale keeps its own
        // setting where a format has no matrix (RGB in, say), and refuses nothing here.
        const int* coefficients = sws_getCoefficients(matrix == YuvMatrix::bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(sws_.get(), coefficients, full ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        in_width_ = frame->width;
        in_height_ = frame->height;
        in_format_ = frame->format;
        out_width_ = width;
        out_height_ = height;
        out_format_ = format;
        matrix_ = matrix;
        full_range_ = full;
    }
    std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {pitch, 0, 0, 0};
    return sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

}  // namespace plat::mpeg
