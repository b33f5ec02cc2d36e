// "save": the picture shown, written as a PNG file into the user's pictures folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace plat::mpeg {

// Encodes an XRGB8888 picture as PNG (libavcodec's encoder). Empty on failure.
std::vector<std::uint8_t> encode_png(const std::uint32_t* pixels, int width, int height);

// $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of user-dirs.dirs, else ~/Pictures.
std::string pictures_directory();

// Writes the picture as "Vornet YYYY-MM-DD HH-MM-SS.png" in `directory` (made when missing;
// a name already taken gets " (2)", " (3)", ...). Returns the path, or "" on failure.
std::string save_snapshot(const std::vector<std::uint32_t>& pixels, int width, int height,
                          const std::string& directory, std::time_t when);

}  // namespace plat::mpeg
