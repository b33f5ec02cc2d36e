/*
 * Gets pictures into one common form, pixels of 0xRRGGBB, and compares them for the panel tests.
 * The expected side comes from 8-bit BMP files decoded by hand, the actual side from a window's
 * client area, and PNG files go in and out through FFmpeg's libavcodec. The readers report a
 * failure as an empty result instead of throwing, and the writer returns false. When a comparison
 * fails, both pictures are written out as PNG files in the working directory, so that the
 * difference can be looked at.
 */
#include "tests/panel/image_io.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "platform/host.h"

namespace skin_test {
namespace {

// A file that can't be opened gives an empty vector, the same as an empty file; the callers treat
// both as a failure.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian, as BMP stores its numbers: the bytes 36 04 00 00 in hex give 1078. The top byte
// is widened to unsigned before the shift, since it could reach the sign bit of an int. The caller
// must have checked that four bytes exist at that position.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// FFmpeg's free functions take the address of a pointer and set it to null. Here that is the
// operator's own copy, so the smart pointer is not changed behind its back.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

// Clips at the edges of the target: pasted at x = -2, the first two columns of src are dropped and
// column 2 lands at 0.
void Image::paste(const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) {
            const int dx = x + sx, dy = y + sy;
            if (dx >= 0 && dy >= 0 && dx < width && dy < height) at(dx, dy) = src.at(sx, sy);
        }
}

// The result is w x h even where the rectangle reaches beyond the picture; pixels out there keep
// the value a new Image starts with.
Image Image::crop(int x, int y, int w, int h) const {
    Image out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            if (x + xx >= 0 && y + yy >= 0 && x + xx < width && y + yy < height) out.at(xx, yy) = at(x + xx, y + yy);
    return out;
}

std::optional<Image> read_bmp(const std::string& path) {
    const std::vector<std::uint8_t> b = read_bytes(path);
    // 54 bytes are the 14-byte file header and the 40-byte info header; the fixed fields read
    // below all lie within them.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    const std::uint32_t offset = u32(b, 10), info_size = u32(b, 14);
    const auto width = static_cast<std::int32_t>(u32(b, 18)), height = static_cast<std::int32_t>(u32(b, 22));
    const std::uint16_t bits = u16(b, 28);
    const std::uint32_t compression = u32(b, 30);
    // Accepts just uncompressed pictures with one byte per pixel. The height may be negative,
    // which in a BMP means that the rows are stored from the top down.
    if (bits != 8 || compression != 0 || width <= 0 || height == 0) return std::nullopt;
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    // Rows are padded to a multiple of 4 bytes: a width of 401 takes 404.
    const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    // Covers the pixel reads in the loop below, which have no check of their own.
    if (offset + stride * rows > b.size()) return std::nullopt;
    const std::size_t table = 14 + info_size;
    Image img(width, static_cast<int>(rows));
    for (std::size_t r = 0; r < rows; ++r) {
        // With 300 rows and a positive height, stored row 0 is the bottom line, y = 299.
        const std::size_t y = height > 0 ? rows - 1 - r : r;  // stored row r shows at y
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = b[offset + r * stride + x];
            const std::size_t at = table + 4u * index;
            std::uint32_t c = 0;
            // Palette entries are 4 bytes, in the order blue, green, red, unused. An index whose
            // entry would run into the pixel data becomes black. With the table at 54 and the
            // pixels at 1078, index 255 sits at 1074 and still fits.
            if (at + 3 <= offset) c = (b[at + 2] << 16) | (b[at + 1] << 8) | b[at];
            img.at(x, static_cast<int>(y)) = c;
        }
    }
    return img;
}

std::optional<Image> read_png(const std::string& path) {
    std::vector<std::uint8_t> bytes = read_bytes(path);
    if (bytes.empty()) return std::nullopt;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    if (!codec) return std::nullopt;
    std::unique_ptr<AVCodecContext, CodecContextFree> ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_open2(ctx.get(), codec, nullptr) < 0) return std::nullopt;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    // Allocates the packet with the extra padding after the data that FFmpeg's decoders may read,
    // which the plain vector lacks.
    if (av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0) return std::nullopt;
    std::memcpy(packet->data, bytes.data(), bytes.size());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    // One packet holds the entire file, so a single send is followed by a single receive.
    if (avcodec_send_packet(ctx.get(), packet.get()) < 0 || avcodec_receive_frame(ctx.get(), frame.get()) < 0)
        return std::nullopt;
    const int w = frame->width, h = frame->height;
    // PNG files come in several pixel formats; this brings them all to 3 bytes per pixel. The size
    // stays the same, so no pixels are blended. Transparency is dropped.
    std::unique_ptr<SwsContext, SwsFree> sws(sws_getContext(w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                                            AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
    if (!sws) return std::nullopt;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    std::uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
    // Rows follow each other without padding, which the simple 3 * i index below depends on.
    int dst_stride[4] = {w * 3, 0, 0, 0};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, h, dst, dst_stride);
    Image img(w, h);
    for (int i = 0; i < w * h; ++i)
        img.pixels[i] = (rgb[3 * i] << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    return img;
}

bool write_png(const std::string& path, const Image& image) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec || image.width <= 0 || image.height <= 0) return false;
    std::unique_ptr<AVCodecContext, CodecContextFree> ctx(avcodec_alloc_context3(codec));
    if (!ctx) return false;
    ctx->width = image.width;
    ctx->height = image.height;
    ctx->pix_fmt = AV_PIX_FMT_RGB24;
    // The encoder won't open without a time base, even for a single picture; the value itself has
    // no effect on the pixels.
    ctx->time_base = AVRational{1, 1};
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return false;
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    // Size and format have to be set before the buffer is requested, because its layout is worked
    // out from them.
    frame->width = image.width;
    frame->height = image.height;
    frame->format = AV_PIX_FMT_RGB24;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Steps by linesize and not by 3 * width, since FFmpeg may pad its rows.
            std::uint8_t* p = frame->data[0] + y * frame->linesize[0] + 3 * x;
            const std::uint32_t c = image.at(x, y);
            p[0] = (c >> 16) & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = c & 0xFF;
        }
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || avcodec_receive_packet(ctx.get(), packet.get()) < 0)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packet->data), packet->size);
    // False if the file could not be opened or the write failed, as both leave the stream in an
    // error state.
    return static_cast<bool>(out);
}

Image window_pixels(win::HWND hwnd) {
    Image img;
    plat::read_client_pixels(hwnd, img.pixels, img.width, img.height);
    // Clears the top byte, so the pixels can be compared directly with 0xRRGGBB constants.
    for (auto& p : img.pixels) p &= 0xFFFFFF;
    return img;
}

std::string skin_bitmap_path(int id) {
    // Without the variable, paths are taken from the working directory, which then has to be the
    // source tree.
    const char* src = std::getenv("VORNET_SOURCE_DIR");
    return std::string(src ? src : ".") + "/resources/bitmaps/" + std::to_string(id) + ".bmp";
}

Image skin_bitmap(int id) {
    // An unreadable bitmap becomes an empty image, so a comparison with a real window fails on the
    // size and prints it.
    auto img = read_bmp(skin_bitmap_path(id));
    return img ? *img : Image{};
}

::testing::AssertionResult same_image(const Image& actual, const Image& expected, const std::string& name) {
    std::ostringstream why;
    if (actual.width != expected.width || actual.height != expected.height) {
        why << name << ": size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
            << expected.height;
    } else {
        int differing = 0, first_x = -1, first_y = -1;
        for (int y = 0; y < actual.height; ++y)
            for (int x = 0; x < actual.width; ++x)
                if ((actual.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF)) {
                    // Keeps the position of the first difference only, in reading order, while the
                    // count goes on.
                    if (differing++ == 0) first_x = x, first_y = y;
                }
        if (differing == 0) return ::testing::AssertionSuccess();
        why << name << ": " << differing << " pixels differ, the first at (" << first_x << ", " << first_y << "): 0x"
            << std::hex << (actual.at(first_x, first_y) & 0xFFFFFF) << " instead of 0x"
            << (expected.at(first_x, first_y) & 0xFFFFFF);
    }
    // The names come from the caller, so two comparisons with the same name overwrite each other's
    // pictures. A failed write is ignored: the mismatch is reported either way.
    if (actual.width > 0 && actual.height > 0) write_png(name + "-ACTUAL.png", actual);
    if (expected.width > 0 && expected.height > 0) write_png(name + "-EXPECTED.png", expected);
    why << " (see " << name << "-ACTUAL.png)";
    return ::testing::AssertionFailure() << why.str();
}

}  // namespace skin_test
