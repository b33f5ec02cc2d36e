/*
 * Builds an SDL surface from a 32-bit icon in the program's resources, checking header and size
 * before reading pixels and returning null for whatever it can't use.
 */
#include "platform/backends/sdl/window_icon.h"

#include <cstdint>
#include <cstring>

#include "platform/win.h"

namespace plat {
namespace {

constexpr int kWindowIconId = 250;

std::uint32_t le32(const unsigned char* p) {
    // The cast keeps a top byte of 128 or more from shifting into int's sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

SurfacePtr load_window_icon() {
    win::HRSRC res = win::FindResource(0, win::MAKEINTRESOURCE(kWindowIconId), win::MAKEINTRESOURCE(win::RT_ICON));
    if (!res) return nullptr;
    const auto* dib = static_cast<const unsigned char*>(win::LockResource(win::LoadResource(0, res)));
    const std::uint32_t size = win::SizeofResource(0, res);
    // The resource is the DIB: a 40-byte header, then bottom-up rows of blue, green, red, alpha.
    if (!dib || size < 40 || le32(dib) < 40) return nullptr;
    const std::uint32_t header = le32(dib);
    const auto width = static_cast<std::int32_t>(le32(dib + 4));
    const auto height = static_cast<std::int32_t>(le32(dib + 8));
    const int bits = dib[14] | (dib[15] << 8);
    // A negative height would mean top-down rows, which the flipping copy below doesn't handle.
    if (bits != 32 || le32(dib + 16) != 0 || width <= 0 || width > 1024 || height <= 0 || height > 1024) return nullptr;
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height * 4;
    // The sum is 64-bit, so a huge header value can't wrap round. A 32x32 icon with a 40-byte
    // header needs 40 + 4096 = 4136 bytes.
    if (header + bytes > size) return nullptr;

    SurfacePtr icon(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_BGRA32));
    if (!icon) return nullptr;
    const unsigned char* pixels = dib + header;
    // Flips the rows: with height 32, row 0 comes from source row 31. The surface's pitch may
    // exceed width * 4, hence row-by-row copying.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<unsigned char*>(icon->pixels) + static_cast<std::size_t>(y) * icon->pitch,
                    pixels + static_cast<std::size_t>(height - 1 - y) * width * 4, static_cast<std::size_t>(width) * 4);
    return icon;
}

}  // namespace plat
