/*
 * Serialises a palette image into BMP bytes in memory and, as a separate step, puts a byte vector
 * on disk. The encoder only appends, through little-endian helpers, so the order of its calls is
 * the file layout. The writer fills a temporary file beside the target and renames it, so a failed
 * write leaves an existing target as it was.
 */
#include "bmp.h"

#include <cstdio>
#include <memory>

namespace skingen {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> encode_bmp(const IndexedImage& img, const std::vector<Colour8>& table) {
    // BMP rows end on a four-byte boundary: a width of 30 gives 33 & ~3 = 32, so two zero bytes
    // close each row.
    const uint32_t stride = (static_cast<uint32_t>(img.width) + 3u) & ~3u;
    const uint32_t image_size = stride * static_cast<uint32_t>(img.height);
    // Pixels start after both headers and four bytes per table entry; 256 entries give 14 + 40 +
    // 1024 = 1078.
    const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(table.size());
    std::vector<uint8_t> out;
    out.reserve(offset + image_size);
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + image_size);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(img.width));
    put32(out, static_cast<uint32_t>(img.height));  // positive: bottom-up
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);  // BI_RGB
    put32(out, image_size);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, static_cast<uint32_t>(table.size()));
    put32(out, 0);
    for (const Colour8& c : table) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = img.height - 1; y >= 0; --y) {
        for (int x = 0; x < img.width; ++x) out.push_back(img.at(x, y));
        for (uint32_t p = static_cast<uint32_t>(img.width); p < stride; ++p) out.push_back(0);
    }
    return out;
}

std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::string tmp = path + ".tmp";
    {
        std::unique_ptr<std::FILE, Closer> f(std::fopen(tmp.c_str(), "wb"));
        if (!f) return "cannot create " + tmp;
        if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
            return "cannot write " + tmp;
        // The flush is checked here because the closer discards the result of fclose.
        if (std::fflush(f.get()) != 0) return "cannot write " + tmp;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) return "cannot rename " + tmp + " to " + path;
    return {};
}

}  // namespace skingen
