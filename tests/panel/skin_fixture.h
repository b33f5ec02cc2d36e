// The skin tests' fixture: a fresh platform and player state, the panel's palette, and a panel
// window of the tests' own whose paint is DrawPanel (as the real panel's is).
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/state.h"
#include "panel/panel.h"
#include "panel/skin.h"
#include "tests/panel/image_io.h"
#include "tests/support/platform_test.h"

namespace skin_test {

class SkinTest : public vtest::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A shown 442 x 100 popup at (x, y) whose WM_PAINT is DrawPanel; painted before it returns.
    win::HWND make_panel(int x = 100, int y = 200);
    // Replaces a resource for this test (the original comes back at TearDown).
    void override_resource(int type, int id, std::vector<std::uint8_t> data);
    // A BMP file's packed bitmap (the file without its 14-byte header) as a bitmap resource.
    void override_bitmap_from_file(int id, const std::string& bmp_path);
    static std::string data_path(const std::string& relative);

private:
    std::map<std::pair<int, int>, std::pair<const void*, std::size_t>> saved_;
    std::vector<std::vector<std::uint8_t>> held_;
};

// A packed 8-bit bitmap: header, `colours` table entries (biClrUsed says `colours_used`), pixels
// with index(x, y) counted from the top.
template <typename F>
std::vector<std::uint8_t> packed_bitmap(int width, int height, const std::vector<std::uint32_t>& colours,
                                        std::uint32_t colours_used, F index) {
    const int stride = (width + 3) & ~3;
    std::vector<std::uint8_t> b(40 + 4 * colours.size() + static_cast<std::size_t>(stride) * height, 0);
    win::BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biClrUsed = colours_used;
    std::memcpy(b.data(), &h, 40);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        b[40 + 4 * i] = colours[i] & 0xFF;
        b[40 + 4 * i + 1] = (colours[i] >> 8) & 0xFF;
        b[40 + 4 * i + 2] = (colours[i] >> 16) & 0xFF;
    }
    const std::size_t bits = 40 + 4 * colours.size();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b[bits + static_cast<std::size_t>(height - 1 - y) * stride + x] = static_cast<std::uint8_t>(index(x, y));
    return b;
}

}  // namespace skin_test
