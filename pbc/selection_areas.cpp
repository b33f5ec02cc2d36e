// The selection areas of the current menu made visible: on request they are outlined over the
// picture with their numbers and names, and the pointer shows the hand over any of them, so
// the viewer sees where a click selects.
#include <vector>

#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"
#include "platform/overlay.h"
#include "platform/picture_fit.h"

using namespace win;

int16_t Selection_Areas_Shown = 0;

namespace {

// A menu that numbers and clicks act on is current.
bool MenuIsCurrent() {
    return PBC_Active == 1 && PSD.type == PSD_SELECTION_LIST && PSD.psd.sl.default_offset != PSD_MULTI_DEFAULT_NO_NUMBERS;
}

bool HasArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return (x1 | y1 | x2 | y2) != 0; }

// Asked by the platform at every showing of a window while the areas are shown.
void ProvideSelectionAreas(HWND hWnd, std::vector<plat::OverlayBox>& boxes) {
    if (hWnd != hWND_video || !MenuIsCurrent()) return;
    for (uint16_t i = 0; Item_Table && i < PSD.item_num; ++i) {
        const Item_Entry& e = Item_Table[i];
        if (HasArea(e.x1, e.y1, e.x2, e.y2))
            boxes.push_back({e.x1, e.y1, e.x2, e.y2, std::to_string(PSD.psd.sl.item_base + i), false});
    }
    static const char* const kNames[4] = {"prev", "next", "return", "default"};
    for (int k = 0; k < 4; ++k) {
        const AreaRecord& a = Special_Areas[k];
        if (HasArea(a.x1, a.y1, a.x2, a.y2)) boxes.push_back({a.x1, a.y1, a.x2, a.y2, kNames[k], true});
    }
}

// Whether a point of the video window's client area lies in one of the menu's areas, mapped
// onto the source as a click is.
bool PointInArea(int16_t x, int16_t y) {
    if (!MenuIsCurrent() || (PSD.item_num && !Item_Table)) return false;
    int16_t rx = 0, ry = 0;
    if (!PointOnSource(x, y, &rx, &ry)) return false;
    for (const AreaRecord& a : Special_Areas)
        if (SourcePointInArea(a.x1, a.y1, a.x2, a.y2, rx, ry)) return true;
    for (uint16_t i = 0; i < PSD.item_num; ++i) {
        const Item_Entry& e = Item_Table[i];
        if (SourcePointInArea(e.x1, e.y1, e.x2, e.y2, rx, ry)) return true;
    }
    return false;
}

}  // namespace

bool PointOnSource(int16_t x, int16_t y, int16_t* rx, int16_t* ry) {
    RECT client;
    GetClientRect(hWND_video, &client);
    const int16_t w = static_cast<int16_t>(client.right - client.left);
    const int16_t h = static_cast<int16_t>(client.bottom - client.top);
    // Without a picture area or a source size there is nothing to map the point onto.
    if (w <= 0 || h <= 0 || Source_Width <= 0 || Source_Height <= 0) return false;
    // The picture keeps its shape in the window, with black bars around it when the window
    // has another one: the point is read on the picture itself.
    const plat::PictureRect pic = plat::fit_picture(Source_Width, Source_Height, w, h);
    *rx = static_cast<int16_t>(static_cast<double>(x - pic.x) / pic.width * Source_Width);
    *ry = static_cast<int16_t>(static_cast<double>(y - pic.y) / pic.height * Source_Height);
    return true;
}

// An area in 255ths of the picture, hit by a point in source pixels; its border belongs to it.
// An area of all zeros is no area: the list has none, or its areas were not valid.
bool SourcePointInArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t rx, int16_t ry) {
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) return false;
    const int32_t X1 = static_cast<int32_t>(x1) * Source_Width / 255;
    const int32_t X2 = static_cast<int32_t>(x2) * Source_Width / 255;
    const int32_t Y1 = static_cast<int32_t>(y1) * Source_Height / 255;
    const int32_t Y2 = static_cast<int32_t>(y2) * Source_Height / 255;
    return X1 <= rx && rx <= X2 && Y1 <= ry && ry <= Y2;
}

void CommandSelectionAreas(HWND hWnd) {
    (void)hWnd;
    Selection_Areas_Shown = Selection_Areas_Shown ? 0 : 1;
    plat::set_overlay_provider(Selection_Areas_Shown ? ProvideSelectionAreas : nullptr);
    if (hWND_video) plat::refresh_overlay(hWND_video);
}

void SelectionAreasFollow() {
    if (Selection_Areas_Shown && hWND_video) plat::refresh_overlay(hWND_video);
}

void SelectionAreaCursor(HWND hWnd, int16_t x, int16_t y) {
    if (hWnd != hWND_video) return;
    const HCURSOR hand = LoadCursor(0, IDC_HAND), arrow = LoadCursor(0, IDC_ARROW);
    const HCURSOR now = GetCursor();
    if (now != hand && now != arrow) return;  // a wait cursor stays until its operation ends
    const HCURSOR wanted = PointInArea(x, y) ? hand : arrow;
    if (wanted != now) SetCursor(wanted);
}
