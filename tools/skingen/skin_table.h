// Every skin bitmap: its id, the panel rectangle it is cut from and the panel state it shows.
#pragma once

#include <vector>

#include "panel.h"

namespace skingen {

struct SkinBitmap {
    int id;
    int x, y, width, height;  // where on the panel it is drawn
    PanelState state;         // what the panel shows there
};

// All bitmaps cut from the panel (the knob, 76, is drawn on its own).
const std::vector<SkinBitmap>& skin_bitmaps();

constexpr int kKnobId = 76;

}  // namespace skingen
