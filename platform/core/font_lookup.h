// Where the panel's typeface lives on this system, asked of fontconfig.
#pragma once

#include <string>

namespace plat {

// The file of DejaVu Sans (bold or book) as fontconfig matches it; "" when fontconfig knows no
// such face. The answer is looked up once per weight.
std::string find_font_file(bool bold);

}  // namespace plat
