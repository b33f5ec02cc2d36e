// The table of GDI objects. Stock objects live at fixed handles and are never deleted.
#include "platform/core/gdi_objects.h"

#include <map>

namespace plat {
namespace {

// Hands out integer handles for pens, brushes and palettes and finds the record behind a handle.
// The handle's value alone decides where a lookup goes: from kStockBase up it reaches a cache of
// stock objects filled on first use, below that the shared table that creation fills and deletion
// empties. Lookups return pointers into these maps, so a pointer to a created object dies with
// DeleteObject or reset_gdi_objects, while one to a stock object stays valid.
constexpr win::HGDIOBJ kStockBase = 0xFF00;

struct Objects {
    std::map<win::HGDIOBJ, GdiObject> table;
    win::HGDIOBJ next = 0x10;
};

Objects& objects() {
    static Objects o;
    return o;
}

GdiObject stock(int index) {
    GdiObject o;
    o.stock = true;
    switch (index) {
        case 0: o.kind = GdiKind::brush; o.colour = win::RGB(255, 255, 255); break;  // WHITE_BRUSH
        case 1: o.kind = GdiKind::brush; o.colour = win::RGB(192, 192, 192); break;  // LTGRAY_BRUSH
        case 2: o.kind = GdiKind::brush; o.colour = win::RGB(128, 128, 128); break;  // GRAY_BRUSH
        case 3: o.kind = GdiKind::brush; o.colour = win::RGB(64, 64, 64); break;     // DKGRAY_BRUSH
        case 4: o.kind = GdiKind::brush; o.colour = win::RGB(0, 0, 0); break;        // BLACK_BRUSH
        case 5: o.kind = GdiKind::brush; o.hollow = true; break;                     // NULL_BRUSH
        case 6: o.kind = GdiKind::pen; o.colour = win::RGB(255, 255, 255); break;    // WHITE_PEN
        case 7: o.kind = GdiKind::pen; o.colour = win::RGB(0, 0, 0); break;          // BLACK_PEN
        case 8: o.kind = GdiKind::pen; o.pen_style = 5; break;                       // NULL_PEN
        default: break;
    }
    return o;
}

// Handles run from 0x10 to 0xFEFF and then start again at 0x10, so they never reach the stock
// range. A deleted handle comes back only once the counter has gone round, and numbers still in
// use are skipped. Returns 0 after 0xFE00 taken numbers in a row.
win::HGDIOBJ add(GdiObject o) {
    auto& t = objects();
    for (int i = 0; i < 0xFE00; ++i) {
        win::HGDIOBJ h = t.next++;
        if (t.next >= kStockBase) t.next = 0x10;
        if (!t.table.count(h)) {
            t.table[h] = std::move(o);
            return h;
        }
    }
    return 0;
}

}  // namespace

const GdiObject* gdi_object(win::HGDIOBJ h) {
    if (h >= kStockBase) {
        static std::map<int, GdiObject> stocks;
        const int index = h - kStockBase;
        auto it = stocks.find(index);
        // An index without a stock object is cached too, with kind none, and the next line turns
        // it into nullptr.
        if (it == stocks.end()) it = stocks.emplace(index, stock(index)).first;
        return it->second.kind == GdiKind::none ? nullptr : &it->second;
    }
    auto it = objects().table.find(h);
    return it == objects().table.end() ? nullptr : &it->second;
}

GdiKind gdi_object_kind(win::HGDIOBJ h) {
    const GdiObject* o = gdi_object(h);
    return o ? o->kind : GdiKind::none;
}

void reset_gdi_objects() { objects() = Objects{}; }

}  // namespace plat

namespace win {

HGDIOBJ GetStockObject(int index) {
    return index >= 0 && index <= 8 ? static_cast<HGDIOBJ>(plat::kStockBase + index) : 0;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    plat::GdiObject o;
    o.kind = plat::GdiKind::pen;
    o.pen_style = style;
    o.pen_width = width;
    o.colour = colour;
    return plat::add(std::move(o));
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palNumEntries == 0) return 0;
    plat::GdiObject o;
    o.kind = plat::GdiKind::palette;
    // The entries are copied, so the caller may free its LOGPALETTE afterwards.
    o.entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return plat::add(std::move(o));
}

BOOL DeleteObject(HGDIOBJ h) {
    // Deleting a stock handle reports success and changes nothing.
    if (h >= plat::kStockBase) return TRUE;
    return plat::objects().table.erase(h) ? TRUE : FALSE;
}

}  // namespace win
