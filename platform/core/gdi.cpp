// Device contexts and drawing into the windows' framebuffers: DIBs, pens and lines, fills, text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/font.h"
#include "platform/core/gdi_objects.h"
#include "platform/core/windows_table.h"

namespace plat {
namespace {

// Implements the GDI calls that paint into a window's framebuffer. A handle names an entry in one
// shared table, which holds the window, the selected objects, the colours, the current position
// and an optional clip. Drawing calls look up the context, then ask target() for the buffer and
// the effective clip, and write pixels directly. GetDC or BeginPaint creates a context, and
// ReleaseDC or EndPaint must remove it, or it stays in the table until reset_gdi.
struct DeviceContext {
    win::HWND hwnd = 0;  // 0: the screen, which draws nothing
    win::HPEN pen = 0;
    win::HBRUSH brush = 0;
    win::HPALETTE palette = 0;
    // Current position in client coordinates, set by MoveTo and LineTo; TextOut takes its own
    // coordinates.
    int x = 0, y = 0;
    win::COLORREF text = win::RGB(0, 0, 0);
    win::COLORREF bk = win::RGB(255, 255, 255);
    int bk_mode = win::OPAQUE;
    // Counts only while has_clip is set, as BeginPaint does; otherwise the whole framebuffer is
    // open to drawing.
    win::RECT clip;  // in client coordinates
    bool has_clip = false;
};

struct DcTable {
    std::map<win::HDC, DeviceContext> dcs;
    win::HDC next = 0x10;
};
DcTable& dcs() {
    static DcTable t;
    return t;
}

// The pointer goes into the map itself, so it survives the adding of other contexts but not the
// release of its own.
DeviceContext* find_dc(win::HDC h) {
    auto it = dcs().dcs.find(h);
    return it == dcs().dcs.end() ? nullptr : &it->second;
}

// Handles start at 0x10 and skip those still in use, so 0 can mean failure. The search gives up
// after 0x10000 tries.
win::HDC new_dc(win::HWND hwnd) {
    auto& t = dcs();
    for (int i = 0; i < 0x10000; ++i) {
        win::HDC h = t.next++;
        if (t.next < 0x10) t.next = 0x10;
        if (h >= 0x10 && !t.dcs.count(h)) {
            DeviceContext dc;
            dc.hwnd = hwnd;
            dc.pen = static_cast<win::HPEN>(win::GetStockObject(win::BLACK_PEN));
            dc.brush = static_cast<win::HBRUSH>(win::GetStockObject(0));
            t.dcs[h] = dc;
            return h;
        }
    }
    return 0;
}

// The framebuffer a context draws into and its clip; nullptr for the screen or a gone window.
Framebuffer* target(DeviceContext& dc, win::RECT& clip) {
    Window* w = find_window(dc.hwnd);
    if (!w) return nullptr;
    clip = {0, 0, static_cast<int16_t>(w->fb.width), static_cast<int16_t>(w->fb.height)};
    // Intersects the two areas: a 200 by 100 window with clip {50, 20, 300, 80} leaves {50, 20,
    // 200, 80}. If they do not overlap, the result is empty and the drawing loops write nothing.
    if (dc.has_clip) {
        clip.left = std::max(clip.left, dc.clip.left);
        clip.top = std::max(clip.top, dc.clip.top);
        clip.right = std::min(clip.right, dc.clip.right);
        clip.bottom = std::min(clip.bottom, dc.clip.bottom);
    }
    // Done before the buffer is handed out, as every caller draws on top of what it holds. Callers
    // should therefore check their arguments first: merely asking for the target marks the window
    // dirty.
    bring_picture_to_framebuffer(*w);
    w->dirty = true;
    return &w->fb;
}

// COLORREF keeps red in the low byte, the framebuffer keeps blue there: 0x0000FF becomes 0xFF0000.
std::uint32_t to_xrgb(win::COLORREF c) {
    return (static_cast<std::uint32_t>(win::GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(win::GetGValue(c)) << 8) | static_cast<std::uint32_t>(win::GetBValue(c));
}

void put(Framebuffer& fb, const win::RECT& clip, int x, int y, std::uint32_t c) {
    // The test comes before the row access, so a line may run far outside the buffer.
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) fb.row(y)[x] = c;
}

}  // namespace

void reset_gdi() {
    // Drops all contexts, so handles given out earlier stop working, and numbering begins at 0x10
    // again.
    dcs() = DcTable{};
    reset_gdi_objects();
}

}  // namespace plat

namespace win {
using plat::find_dc;

HDC GetDC(HWND hWnd) {
    // Window 0 is accepted and yields a screen context, on which drawing calls have no effect.
    if (hWnd && !plat::find_window(hWnd)) return 0;
    return plat::new_dc(hWnd);
}

int ReleaseDC(HWND, HDC hDC) { return plat::dcs().dcs.erase(hDC) ? 1 : 0; }

int GetDeviceCaps(HDC, int nIndex) {
    switch (nIndex) {
        case HORZRES: return plat::backend().screen_width();
        case VERTRES: return plat::backend().screen_height();
        case BITSPIXEL: return 32;
        case RASTERCAPS: return 0;  // a true-colour display: no palette
        case SIZEPALETTE: return 0;
        default: return 0;
    }
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps) {
    plat::Window* w = plat::find_window(hWnd);
    if (!w || !ps) return 0;
    HDC h = plat::new_dc(hWnd);
    plat::DeviceContext* dc = find_dc(h);
    // With nothing invalid the clip is empty, so painting through this context changes no pixels.
    dc->clip = w->invalid ? w->invalid_rect : RECT{0, 0, 0, 0};
    dc->has_clip = true;
    ps->hdc = h;
    ps->rcPaint = dc->clip;
    const bool erase = w->erase;
    // Both flags are cleared before the erase message goes out, so an invalidation made by its
    // handler is kept for the next paint.
    w->invalid = false;
    w->erase = false;
    ps->fErase = TRUE;
    // The handler draws through the new context, already clipped to the invalid area. A nonzero
    // answer means the background is done and fErase becomes FALSE.
    if (erase) ps->fErase = SendMessage(hWnd, WM_ERASEBKGND, h, 0) ? FALSE : TRUE;
    return h;
}

void EndPaint(HWND hWnd, const PAINTSTRUCT* ps) {
    if (ps) ReleaseDC(hWnd, ps->hdc);
    plat::mark_dirty(hWnd);
}

int StretchDIBits(HDC hDC, int XDest, int YDest, int nDestWidth, int nDestHeight, int XSrc, int YSrc,
                  int nSrcWidth, int nSrcHeight, const void* lpBits, const BITMAPINFO* info, UINT iUsage,
                  DWORD) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc || !lpBits || !info || iUsage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biCompression != BI_RGB || (h.biBitCount != 8 && h.biBitCount != 24) || h.biWidth <= 0 ||
        h.biHeight == 0 || nDestWidth == 0 || nDestHeight == 0 || nSrcWidth <= 0 || nSrcHeight <= 0)
        return 0;
    RECT clip;
    plat::Framebuffer* fb = plat::target(*dc, clip);
    // A screen context or a gone window counts as success, with the same result as a full draw.
    if (!fb) return nSrcHeight;
    const int bw = h.biWidth, bh = std::abs(h.biHeight);
    // A positive height means the first stored row is the bottom of the picture; a negative one
    // means it is the top.
    const bool bottom_up = h.biHeight > 0;
    // Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes and occupy 12.
    const std::size_t stride = ((static_cast<std::size_t>(bw) * h.biBitCount + 31) / 32) * 4;
    const auto* bits = static_cast<const BYTE*>(lpBits);
    // A count of 0 stands for the full 256 colours, and larger counts are cut to the table's size.
    // Entries past the count stay black.
    const int colours = h.biBitCount == 8 ? (h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 256)) : 256) : 0;
    std::uint32_t table[256] = {};
    for (int i = 0; i < colours; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        table[i] = (static_cast<std::uint32_t>(q.rgbRed) << 16) | (static_cast<std::uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
    }
    const int dw = std::abs(nDestWidth), dh = std::abs(nDestHeight);
    for (int dy = 0; dy < dh; ++dy) {
        const int py = YDest + dy;
        // Clipped rows are skipped one by one rather than by moving the start, so the scaling
        // below still counts from the rectangle's true top.
        if (py < clip.top || py >= clip.bottom) continue;
        // Source row counted from the top of the source rectangle.
        const int sy_rel = static_cast<int>(static_cast<long long>(dy) * nSrcHeight / dh);
        int row;  // stored row index
        if (bottom_up) {
            // Two source rows stretched over four, with YSrc 0, give sy_rel 0, 0, 1, 1 and stored
            // rows 1, 1, 0, 0.
            const int from_bottom = YSrc + (nSrcHeight - 1 - sy_rel);  // origin is the lower-left corner
            row = from_bottom;
        } else {
            row = YSrc + sy_rel;
        }
        // A source rectangle may reach past the bitmap; those rows leave the destination as it was
        // and are never read.
        if (row < 0 || row >= bh) continue;
        const BYTE* line = bits + static_cast<std::size_t>(row) * stride;
        std::uint32_t* out = fb->row(py);
        for (int dx = 0; dx < dw; ++dx) {
            const int px = XDest + dx;
            if (px < clip.left || px >= clip.right) continue;
            const int sx = XSrc + static_cast<int>(static_cast<long long>(dx) * nSrcWidth / dw);
            if (sx < 0 || sx >= bw) continue;
            if (h.biBitCount == 8) {
                out[px] = table[line[sx]];
            } else {
                const BYTE* p = line + 3 * sx;
                // 24-bit pixels are stored blue, green, red.
                out[px] = (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
            }
        }
    }
    return nSrcHeight;
}

HPALETTE SelectPalette(HDC hDC, HPALETTE hPal, BOOL) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc) return 0;
    HPALETTE old = dc->palette;
    dc->palette = hPal;
    return old;
}

UINT RealizePalette(HDC hDC) { return find_dc(hDC) ? 0 : 0; }

// The object's kind decides which slot it replaces. The former handle is returned so the caller
// can select it back; 0 means an unknown context or a kind that has no slot here.
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ obj) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc) return 0;
    switch (plat::gdi_object_kind(obj)) {
        case plat::GdiKind::pen: {
            HGDIOBJ old = dc->pen;
            dc->pen = obj;
            return old;
        }
        case plat::GdiKind::brush: {
            HGDIOBJ old = dc->brush;
            dc->brush = obj;
            return old;
        }
        case plat::GdiKind::palette: {
            HGDIOBJ old = dc->palette;
            dc->palette = obj;
            return old;
        }
        default: return 0;
    }
}

DWORD MoveTo(HDC hDC, int X, int Y) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc) return 0;
    // Packs the old position with x in the low word: (5, 2) gives 0x00020005. The WORD casts keep
    // a negative x from spilling into the y half.
    DWORD old = static_cast<DWORD>(static_cast<WORD>(dc->x)) | (static_cast<DWORD>(static_cast<WORD>(dc->y)) << 16);
    dc->x = X;
    dc->y = Y;
    return old;
}

BOOL LineTo(HDC hDC, int X, int Y) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc) return FALSE;
    RECT clip;
    plat::Framebuffer* fb = plat::target(*dc, clip);
    const plat::GdiObject* pen = plat::gdi_object(dc->pen);
    if (fb && pen && pen->kind == plat::GdiKind::pen && pen->pen_style != 5 /* PS_NULL */) {
        const std::uint32_t c = plat::to_xrgb(pen->colour);
        int x0 = dc->x, y0 = dc->y;
        const int dx = std::abs(X - x0), sx = x0 < X ? 1 : -1;
        const int dy = -std::abs(Y - y0), sy = y0 < Y ? 1 : -1;
        // Integer line stepping with dy held negative. From (0, 0) to (3, 1), err starts at 2 and
        // the pixels are (0, 0), (1, 0) and (2, 1).
        int err = dx + dy;
        // The end point itself is left out.
        while (!(x0 == X && y0 == Y)) {
            plat::put(*fb, clip, x0, y0, c);
            // Both tests use this saved value, so one pass can step in x and y together for a
            // diagonal move.
            const int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    }
    // The position moves even when nothing was drawn, so a chain of LineTo calls keeps its shape.
    dc->x = X;
    dc->y = Y;
    return TRUE;
}

int FillRect(HDC hDC, const RECT* rect, HBRUSH hbr) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc || !rect) return 0;
    const plat::GdiObject* b = plat::gdi_object(hbr);
    // A hollow brush fills nothing and returns 0, before the window is marked dirty.
    if (!b || b->kind != plat::GdiKind::brush || b->hollow) return 0;
    RECT clip;
    plat::Framebuffer* fb = plat::target(*dc, clip);
    if (!fb) return 1;
    const std::uint32_t c = plat::to_xrgb(b->colour);
    // The right and bottom edges are excluded, so adjoining rectangles do not overlap.
    for (int y = std::max(rect->top, clip.top); y < std::min(rect->bottom, clip.bottom); ++y)
        for (int x = std::max(rect->left, clip.left); x < std::min(rect->right, clip.right); ++x) fb->row(y)[x] = c;
    return 1;
}

COLORREF SetBkColor(HDC hDC, COLORREF c) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc) return 0;
    COLORREF old = dc->bk;
    dc->bk = c;
    return old;
}
COLORREF SetTextColor(HDC hDC, COLORREF c) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc) return 0;
    COLORREF old = dc->text;
    dc->text = c;
    return old;
}
BOOL TextOut(HDC hDC, int x, int y, const char* s, int n) {
    plat::DeviceContext* dc = find_dc(hDC);
    if (!dc || !s || n < 0) return FALSE;
    std::string_view text(s, static_cast<std::size_t>(n));
    RECT clip;
    plat::Framebuffer* fb = plat::target(*dc, clip);
    if (!fb) return TRUE;
    const plat::TextSize size = plat::measure_text(text);
    // The box is filled before the glyphs because draw_text blends their edges with what is
    // already there.
    if (dc->bk_mode == OPAQUE) {
        const std::uint32_t c = plat::to_xrgb(dc->bk);
        for (int py = std::max<int>(y, clip.top); py < std::min<int>(y + size.height, clip.bottom); ++py)
            for (int px = std::max<int>(x, clip.left); px < std::min<int>(x + size.width, clip.right); ++px)
                fb->row(py)[px] = c;
    }
    plat::draw_text(*fb, x, y, text, plat::to_xrgb(dc->text), clip);
    return TRUE;
}

// Measures in the default font, as TextOut does, so the context is not consulted. Width goes in
// the low word: 70 by 16 gives 0x00100046.
DWORD GetTextExtent(HDC, const char* s, int n) {
    if (!s || n < 0) return 0;
    const plat::TextSize size = plat::measure_text(std::string_view(s, static_cast<std::size_t>(n)));
    return static_cast<DWORD>(size.width & 0xFFFF) | (static_cast<DWORD>(size.height & 0xFFFF) << 16);
}

}  // namespace win
