// The program's dialog templates: 202, the About box, 212, the start-up picture, and 232, the
// box that asks for the next disc of a set.
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

using namespace win;

constexpr DWORD TEXT_STYLE = SS_LEFT | WS_VISIBLE | WS_GROUP;

// Only the button has a real id: pressing it gives IDOK, while the texts and the icon use -1
// because nothing needs to address them. The icon item has no text and names its picture by
// number, 201, in the last field.
const DLGITEMTEMPLATE About_Items[] = {
    {DialogControl::button, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 57, 66, 41, 14, IDOK, "OK", 0},
    {DialogControl::text, TEXT_STYLE, 45, 10, 90, 10, -1, "VCD Vornet", 0},
    {DialogControl::text, TEXT_STYLE, 53, 20, 77, 11, -1, "Version: 3.41", 0},
    {DialogControl::text, SS_ICON | WS_VISIBLE, 23, 12, 18, 20, -1, nullptr, 201},
    {DialogControl::text, TEXT_STYLE, 12, 43, 142, 8, -1, "By the Vornet developers", 0},
    {DialogControl::text, TEXT_STYLE, 32, 54, 104, 8, -1, "https://vornet.example.org", 0},
};

// The item count is computed from the array, 6 here, so a line added to About_Items is counted
// without a change here.
const DLGTEMPLATE About_Dialog = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
    22, 17, 155, 87,
    "About VCD Vornet",
    10, "MS Sans Serif",
    About_Items, sizeof About_Items / sizeof About_Items[0],
};

// Two buttons that are never shown: they stand for Enter (1) and Esc (2).
const DLGITEMTEMPLATE Splash_Items[] = {
    {DialogControl::button, BS_PUSHBUTTON | WS_TABSTOP, 15, 10, 50, 14, IDOK, "OK", 0},
    {DialogControl::button, BS_PUSHBUTTON | WS_TABSTOP, 15, 30, 50, 14, IDCANCEL, "Cancel", 0},
};

// WS_BORDER is just one of the two bits of WS_CAPTION, so this window has an edge but no title
// bar, and its title is null.
const DLGTEMPLATE Splash_Dialog = {
    WS_POPUP | WS_VISIBLE | WS_BORDER | DS_SETFONT,
    0, 0, 83, 59,
    nullptr,
    8, "MS Sans Serif",
    Splash_Items, sizeof Splash_Items / sizeof Splash_Items[0],
};

// The next disc of a set, asked for while the drive's tray is out: 101 says which disc, 102 what
// disc is in instead.
const DLGITEMTEMPLATE Insert_Disc_Items[] = {
    {DialogControl::text, TEXT_STYLE, 10, 10, 180, 10, 101, "", 0},
    {DialogControl::text, TEXT_STYLE, 10, 24, 180, 10, 102, "", 0},
    {DialogControl::button, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 75, 42, 50, 14, IDCANCEL, "Cancel", 0},
};

const DLGTEMPLATE Insert_Disc_Dialog = {
    WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
    30, 20, 200, 64,
    "Next disc",
    8, "MS Sans Serif",
    Insert_Disc_Items, sizeof Insert_Disc_Items / sizeof Insert_Disc_Items[0],
};

}  // namespace

namespace plat {

void register_builtin_dialogs() {
    register_resource(win::RT_DIALOG, 202, &About_Dialog, sizeof About_Dialog);
    register_resource(win::RT_DIALOG, 212, &Splash_Dialog, sizeof Splash_Dialog);
    register_resource(win::RT_DIALOG, 232, &Insert_Disc_Dialog, sizeof Insert_Disc_Dialog);
}

}  // namespace plat
