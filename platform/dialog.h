// Dialog templates: what a dialog resource holds, described in C++ instead of packed bytes.
//
// A template is registered as resource type RT_DIALOG; its data is the DLGTEMPLATE object itself
// (FindResource / LoadResource / LockResource give a pointer to it). DialogBox (platform/win.h)
// builds the box from it:
// - positions and sizes are dialog units: x units are a quarter of the dialog font's average
//   character width, y units an eighth of its height (the font's base units);
// - the template's size is the client area; the frame and caption of its style come around it;
// - its x, y are counted from the owner's client area (from the screen without an owner);
// - the font face names the look the box was designed for; every face is drawn with DejaVu Sans
//   at the same point size (96 dots per inch), so "MS Sans Serif" 8 keeps its proportions.
// Controls are drawn by the dialog itself and are not windows of their own: a click on a
// visible push button sends WM_COMMAND with its id (lParam: its GetDlgItem handle in the low
// word, BN_CLICKED in the high word); Enter sends WM_COMMAND with the default push button's id
// (IDOK when there is none) and Esc WM_COMMAND IDCANCEL, also when those buttons are hidden; a
// click anywhere else reaches the dialog procedure as WM_LBUTTONDOWN / WM_LBUTTONUP. The owner
// takes no mouse or key input while its box is open; timers and posted messages keep running.
#pragma once

#include <cstdint>

#include "platform/win.h"

namespace win {

// Dialog styles (the low bits of the style, beside the WS_ bits).
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;

// Control styles.
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_ICON = 0x0003;

// Notification code of a clicked button (high word of WM_COMMAND's lParam).
constexpr WORD BN_CLICKED = 0;

enum class DialogControl : std::uint8_t {
    button,  // BS_PUSHBUTTON or BS_DEFPUSHBUTTON
    text,    // a static control: SS_LEFT text, or SS_ICON showing the icon resource `icon`
};

struct DLGITEMTEMPLATE {
    DialogControl kind;
    DWORD style;   // WS_VISIBLE shows the control; BS_ / SS_ bits as above
    int16_t x, y, cx, cy;  // dialog units
    int16_t id;    // -1 for a control that sends nothing
    const char* text;
    WORD icon;     // the RT_ICON id of an SS_ICON control
};

struct DLGTEMPLATE {
    DWORD style;   // WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_BORDER, DS_MODALFRAME, DS_SETFONT
    int16_t x, y, cx, cy;  // dialog units
    const char* caption;
    WORD point_size;       // of the dialog font (with DS_SETFONT; 8 otherwise)
    const char* face;
    const DLGITEMTEMPLATE* items;
    WORD item_count;
};

}  // namespace win

namespace plat {

// The program's own dialog templates (resources/dialogs.cpp) as RT_DIALOG resources. DialogBox
// calls it before its first look-up.
void register_builtin_dialogs();

}  // namespace plat
