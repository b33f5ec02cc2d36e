// A floating-point RGB canvas. Every drawing step blends into it; the quantiser turns it into
// palette indices at the end. Each pixel also carries how much the quantiser may dither it, so the
// marbled background gets a grain while symbols stay crisp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace skingen {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb rgb8(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

inline Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

inline float luminance(Rgb c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Pixel bounds, end exclusive.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline Box grow_box(Box b, int n) { return {b.x0 - n, b.y0 - n, b.x1 + n, b.y1 + n}; }

class Image {
public:
    Image() = default;
    Image(int width, int height, Rgb fill = {}, float dither = 0.0f)
        : width_(width), height_(height),
          pixels_(static_cast<size_t>(width) * height, fill),
          dither_(static_cast<size_t>(width) * height, dither) {}

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Rgb& at(int x, int y) { return pixels_[index(x, y)]; }
    const Rgb& at(int x, int y) const { return pixels_[index(x, y)]; }
    float& dither_at(int x, int y) { return dither_[index(x, y)]; }
    float dither_at(int x, int y) const { return dither_[index(x, y)]; }

    // Lays colour c over pixel (x, y) with opacity a; the dither weight moves toward dither the
    // same way. Points outside are ignored.
    void blend(int x, int y, Rgb c, float a, float dither) {
        if (!contains(x, y) || a <= 0.0f) return;
        a = std::min(a, 1.0f);
        size_t i = index(x, y);
        pixels_[i] = mix(pixels_[i], c, a);
        dither_[i] += (dither - dither_[i]) * a;
    }

    Box bounds() const { return {0, 0, width_, height_}; }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

    int width_ = 0, height_ = 0;
    std::vector<Rgb> pixels_;
    std::vector<float> dither_;
};

// An 8-bit picture: palette indices, top row first (the BMP writer turns it bottom-up).
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }

    IndexedImage crop(int x, int y, int w, int h) const {
        IndexedImage out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) out.at(i, j) = at(x + i, y + j);
        return out;
    }
};

}  // namespace skingen
