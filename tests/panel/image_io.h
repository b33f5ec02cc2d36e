// Pictures for the skin tests: an independent reader of the skin's BMP files, PNG files through
// FFmpeg's codec, the headless framebuffer of a window, and comparisons that leave the actual
// picture beside the expected one when they differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win.h"

namespace skin_test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // XRGB8888, top row first

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Copies `src` with its top-left corner at (x, y), clipped.
    void paste(const Image& src, int x, int y);
    Image crop(int x, int y, int w, int h) const;
};

// An 8-bit BMP file (file header, info header, colour table at its stated place, bottom-up or
// top-down rows), decoded through its own colour table.
std::optional<Image> read_bmp(const std::string& path);
std::optional<Image> read_png(const std::string& path);
bool write_png(const std::string& path, const Image& image);

// The client area of a window as the headless backend holds it.
Image window_pixels(win::HWND hwnd);

// The skin's resource file of a bitmap id, in the source tree.
std::string skin_bitmap_path(int id);
Image skin_bitmap(int id);

// Equal, or a failure naming the first difference; a mismatch writes NAME-ACTUAL.png and
// NAME-EXPECTED.png into the working directory.
::testing::AssertionResult same_image(const Image& actual, const Image& expected, const std::string& name);

}  // namespace skin_test
