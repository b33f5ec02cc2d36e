// Writes 8-bit uncompressed bottom-up BMP files: file header, 40-byte info header with the
// colour count in its colours-used field, the colour table, the rows bottom first.
#pragma once

#include <string>
#include <vector>

#include "image.h"
#include "palette.h"

namespace skingen {

std::vector<uint8_t> encode_bmp(const IndexedImage& img, const std::vector<Colour8>& table);
// Returns an empty string on success, else what went wrong.
std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace skingen
