// The selection areas of the current menu made visible: on request they are outlined over the
// picture with their numbers and names, and the pointer shows the hand over any of them, so
// the viewer sees where a click selects.
#include <vector>

#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"
#include "platform/overlay.h"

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
