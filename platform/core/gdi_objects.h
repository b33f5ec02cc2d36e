// Pens, brushes and palettes: the GDI objects that contexts select.
#pragma once

#include <vector>

#include "platform/win.h"

namespace plat {

enum class GdiKind { none, pen, brush, palette };

struct GdiObject {
    GdiKind kind = GdiKind::none;
    win::COLORREF colour = 0;
    int pen_style = win::PS_SOLID;
    int pen_width = 1;
    bool hollow = false;  // NULL_BRUSH
    bool stock = false;
    std::vector<win::PALETTEENTRY> entries;
};

const GdiObject* gdi_object(win::HGDIOBJ h);
GdiKind gdi_object_kind(win::HGDIOBJ h);
void reset_gdi_objects();
void reset_gdi();

}  // namespace plat
