/*
 * Turns an RGBA picture into the bytes of a PNG or a BMP file, all in memory. Both encoders append
 * to a growing byte vector through the small put helpers, big-endian for PNG and little-endian for
 * BMP. The PNG path gathers the rows into one buffer, deflates it and wraps the result in chunks,
 * while the BMP path writes header and pixels straight out.
 */
#include "rgba.h"

#include <zlib.h>

#include <string>

namespace skingen {

namespace {

void put32be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put32le(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put16le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The length field counts the data alone but the checksum covers type and data, so start is taken
// after the length is written. A 13-byte header becomes 4 + 4 + 13 + 4 = 25 bytes.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32be(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32be(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> encode_png(const RgbaImage& img) {
    std::vector<uint8_t> raw;
    const size_t row = static_cast<size_t>(img.width) * 4;
    raw.reserve((row + 1) * img.height);
    for (int y = 0; y < img.height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), img.rgba.begin() + y * row, img.rgba.begin() + (y + 1) * row);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    // compress2 reads the buffer's capacity from packed_size and leaves the real length there, so
    // the vector is cut to it before it goes into IDAT.
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
    packed.resize(packed_size);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32be(header, static_cast<uint32_t>(img.width));
    put32be(header, static_cast<uint32_t>(img.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encode_bmp32(const RgbaImage& img) {
    // Four bytes per pixel keep each row a multiple of four, so rows need no padding. A 16 x 16
    // icon has 1024 bytes of pixels after 54 of headers.
    const uint32_t image_size = static_cast<uint32_t>(img.width) * img.height * 4;
    const uint32_t offset = 14 + 40;
    std::vector<uint8_t> out = {'B', 'M'};
    put32le(out, offset + image_size);
    put32le(out, 0);
    put32le(out, offset);
    put32le(out, 40);
    put32le(out, static_cast<uint32_t>(img.width));
    put32le(out, static_cast<uint32_t>(img.height));  // positive: bottom-up
    put16le(out, 1);
    put16le(out, 32);
    put32le(out, 0);  // BI_RGB
    put32le(out, image_size);
    put32le(out, 2835);
    put32le(out, 2835);
    put32le(out, 0);
    put32le(out, 0);
    for (int y = img.height - 1; y >= 0; --y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    return out;
}

}  // namespace skingen
