// Icon 201: the panel's look in 32 x 32, a disc on a dark button with the green play mark.
#pragma once

#include "image.h"

namespace skingen {

Image draw_icon();

constexpr int kIconSize = 32;

}  // namespace skingen
