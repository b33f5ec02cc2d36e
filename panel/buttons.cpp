// The 33 buttons of the panel: their faces, where a click lands, and the hints that name them.
#include <cstdio>
#include <cstring>

#include "state/state.h"
#include "panel/panel.h"
#include "panel/skin.h"
#include "platform/mmio.h"

using namespace win;

// Faces by button id: x, y, width, height, up bitmap, down bitmap. Repeat (5), Audio Channel (8)
// and Mute (10) choose their bitmaps from the state; the knob (33) has no face of its own.
const ButtonFace Button_Face[BUTTON_COUNT + 1] = {
    {0, 0, 0, 0, 0, 0},
    {13, 12, 40, 22, 12, 13},      // 1 Eject
    {13, 34, 40, 38, 51, 50},      // 2 Power
    {13, 72, 40, 22, 25, 24},      // 3 Minimize
    {71, 36, 25, 25, 11, 9},       // 4 Config
    {107, 36, 25, 25, 0, 0},       // 5 Repeat
    {144, 36, 25, 25, 55, 54},     // 6 Restart
    {179, 36, 25, 25, 23, 22},     // 7 About
    {60, 70, 32, 24, 0, 0},        // 8 Audio Channel
    {86, 70, 52, 24, 59, 58},      // 9 Volume Decrease
    {137, 70, 32, 24, 0, 0},       // 10 Mute
    {162, 70, 54, 24, 61, 60},     // 11 Volume Increase
    {220, 40, 32, 26, 10, 8},      // 12 Open CDROM
    {220, 66, 32, 26, 21, 20},     // 13 Open File
    {273, 9, 62, 21, 57, 56},      // 14 Stop
    {289, 30, 29, 43, 3, 2},       // 15 Play
    {272, 73, 62, 21, 49, 48},     // 16 Pause
    {264, 16, 25, 36, 17, 16},     // 17 FB
    {318, 16, 25, 36, 19, 18},     // 18 FF
    {264, 52, 25, 36, 7, 6},       // 19 Previous
    {318, 52, 25, 36, 15, 14},     // 20 Next
    {385, 75, 24, 22, 29, 28},     // 21 Digit 0
    {361, 9, 24, 22, 31, 30},      // 22 Digit 1
    {385, 9, 24, 22, 33, 32},      // 23 Digit 2
    {409, 9, 24, 22, 35, 34},      // 24 Digit 3
    {361, 31, 24, 22, 37, 36},     // 25 Digit 4
    {385, 31, 24, 22, 39, 38},     // 26 Digit 5
    {409, 31, 24, 22, 41, 40},     // 27 Digit 6
    {361, 53, 24, 22, 43, 42},     // 28 Digit 7
    {385, 53, 24, 22, 45, 44},     // 29 Digit 8
    {409, 53, 24, 22, 47, 46},     // 30 Digit 9
    {361, 75, 24, 22, 215, 214},   // 31 Capture
    {409, 75, 24, 22, 217, 216},   // 32 Full
    {0, 0, 0, 0, 0, 0},            // 33 Position knob
};

const POINT Hint_Position[BUTTON_COUNT + 1] = {
    {0, 0},
    {54, 12}, {54, 40}, {54, 72}, {71, 11}, {107, 11}, {144, 11}, {179, 11}, {60, 40}, {86, 40}, {137, 40},
    {162, 40}, {220, 16}, {220, 41}, {336, 9}, {320, 30}, {336, 73}, {291, 25}, {345, 25}, {291, 52}, {345, 52},
    {407, 75}, {361, 31}, {385, 31}, {409, 31}, {361, 53}, {385, 53}, {409, 53}, {361, 75}, {385, 75}, {409, 75},
    {350, 50}, {350, 50}, {0, 0},
};

char Hint_Table[BUTTON_COUNT + 1][HINT_COLUMNS][HINT_LENGTH];
int16_t Hint_Button = -1;
int16_t Hint_Tick = 0;

namespace {

// The built-in hints: a disc without playback control, a file or nothing, playback control.
const char* const Builtin_Hint[BUTTON_COUNT + 1][HINT_COLUMNS] = {
    {"", "", ""},
    {" Eject(E) ", " Eject(E) ", " Eject(E) "},
    {" Power(^X) ", " Power(^X) ", " Power(^X) "},
    {" Minimize(^I) ", " Minimize(^I) ", " Minimize(^I) "},
    {" Config(^C) ", " Config(^C) ", " Config(^C) "},
    {" Repeat(^R) ", " Repeat(^R) ", ""},
    {" Restart(R) ", " Restart(R) ", " Return(R) "},
    {" About(^A) ", " About(^A) ", " About(^A) "},
    {" Audio Channel(H) ", " Audio Channel(H) ", " Audio Channel(H) "},
    {" Volume Decrease(-) ", " Volume Decrease(-) ", " Volume Decrease(-) "},
    {" Mute(M) ", " Mute(M) ", " Mute(M) "},
    {" Volume Increase(+) ", " Volume Increase(+) ", " Volume Increase(+) "},
    {" Open CDROM(^O) ", " Open CDROM(^O) ", " OpenCDROM(^O) "},
    {" Open File(^F) ", " Open File(^F) ", " OpenFile(^F) "},
    {" Stop(S) ", " Stop(S) ", " Stop(S) "},
    {" Play(Enter) ", " Play(Enter) ", " Default(Enter) "},
    {" Pause(Space) ", " Pause(Space) ", " Pause(Space) "},
    {" FB(B) ", " FB(B) ", " FB(B) "},
    {" FF(F) ", " FF(F) ", " FF(F) "},
    {" Previous Track(P) ", " Begin(P) ", " Previous(P) "},
    {" Next Track(N) ", " End(N) ", " Next(N) "},
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""},
    {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""},
    {" Capture(C) ", " Capture(C) ", " Capture(C) "},
    {" Full(L) ", " Full(L) ", " Full(L) "},
    {"", "", ""},
};

void LoadBuiltinHints() {
    for (int id = 0; id <= BUTTON_COUNT; ++id)
        for (int column = 0; column < HINT_COLUMNS; ++column)
            std::snprintf(Hint_Table[id][column], HINT_LENGTH, "%s", Builtin_Hint[id][column]);
}

// The hints hold their built-in texts from the start, before the file is read.
[[maybe_unused]] const bool Hints_Ready = (LoadBuiltinHints(), true);

bool Within(int16_t v, int16_t low, int16_t high) { return v >= low && v <= high; }

struct Band {
    int16_t y0, y1, x0, x1;
};
struct PadPart {
    int16_t id;
    Band bands[4];
    int16_t count;
};

// The direction pad, tested in this order, band by band.
const PadPart Pad[] = {
    {14, {{9, 14, 275, 328}, {15, 17, 278, 323}, {18, 21, 283, 319}, {22, 25, 288, 319}}, 4},
    {15, {{30, 68, 289, 313}}, 1},
    {16, {{73, 76, 288, 314}, {77, 80, 284, 318}, {81, 84, 279, 323}, {85, 89, 274, 327}}, 4},
    {17, {{17, 20, 264, 271}, {21, 23, 264, 276}, {24, 26, 264, 280}, {27, 47, 264, 284}}, 4},
    {18, {{17, 20, 332, 338}, {21, 24, 327, 338}, {25, 27, 322, 338}, {28, 47, 318, 338}}, 4},
    {19, {{52, 73, 264, 284}, {74, 76, 264, 279}, {77, 79, 264, 275}, {80, 82, 264, 271}}, 4},
    {20, {{52, 72, 318, 338}, {73, 75, 322, 338}, {76, 79, 327, 338}, {80, 83, 332, 338}}, 4},
};

int16_t HitTestPad(int16_t x, int16_t y) {
    for (const PadPart& part : Pad)
        for (int16_t i = 0; i < part.count; ++i) {
            const Band& b = part.bands[i];
            if (Within(y, b.y0, b.y1) && Within(x, b.x0, b.x1)) return part.id;
        }
    return 0;
}

// A keypad column: the ids of its rows y 9-27, 31-49, 53-71, 75-92.
int16_t HitTestKeypadColumn(int16_t y, int16_t row1, int16_t row2, int16_t row3, int16_t row4) {
    if (Within(y, 9, 27)) return row1;
    if (Within(y, 31, 49)) return row2;
    if (Within(y, 53, 71)) return row3;
    if (Within(y, 75, 92)) return row4;
    return 0;
}

// A file read in DOS text mode: a carriage return before a line feed is dropped and Ctrl+Z ends
// the file.
struct TextFile {
    std::FILE* file;
    bool ended;
};

int ReadTextChar(TextFile& in) {
    if (in.ended) return EOF;
    int c = std::fgetc(in.file);
    if (c == '\r') {
        const int next = std::fgetc(in.file);
        if (next == '\n') return '\n';
        if (next != EOF) std::ungetc(next, in.file);
    }
    if (c == 0x1A || c == EOF) {
        in.ended = true;
        return EOF;
    }
    return c;
}

// Reads one record as fgets does: up to 63 characters or through the line feed, which is then
// cut off. False when the file ended before any character; the record is then left as it was.
bool ReadHintRecord(TextFile& in, char* record) {
    char line[HINT_LENGTH];
    int n = 0;
    while (n < HINT_LENGTH - 1) {
        const int c = ReadTextChar(in);
        if (c == EOF) break;
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n == 0) return false;
    line[n] = 0;
    if (char* lf = std::strchr(line, '\n')) *lf = 0;
    std::memcpy(record, line, static_cast<std::size_t>(n) + 1);
    return true;
}

// Hint_Button while the cursor rests on the position bar (not a button id).
constexpr int16_t kTimeBarHint = 34;

void EraseHint(HWND hWnd) {
    InvalidateRect(hWnd, nullptr, FALSE);
    Hint_Shown = 0;
}

void DrawHint(HWND hWnd, int16_t id) {
    int16_t column = Disc_Opened == 1 ? 0 : 1;
    if (PBC_Active == 1) column = 2;
    const char* text = Hint_Table[id][column];
    HDC hDC = GetDC(hWnd);
    SetBkColor(hDC, RGB(255, 255, 0));
    SetTextColor(hDC, RGB(0, 0, 0));
    TextOut(hDC, Hint_Position[id].x, Hint_Position[id].y, text, static_cast<int>(std::strlen(text)));
    ReleaseDC(hWnd, hDC);
    Hint_Shown = 1;
}

}  // namespace

int16_t HitTestButton(int16_t x, int16_t y) {
    if (Within(x, 13, 47)) {
        if (Within(y, 12, 29)) return 1;
        if (Within(y, 34, 67)) return 2;
        if (Within(y, 72, 89)) return 3;
        return 0;
    }
    if (Within(x, 57, 213)) {
        if (Within(y, 36, 54)) {
            if (Within(x, 71, 90)) return 4;
            if (Within(x, 107, 127)) return 5;
            if (Within(x, 144, 167)) return 6;
            if (Within(x, 179, 198)) return 7;
            return 0;
        }
        if (Within(y, 59, 67)) {
            const int knob = 57 + Knob_Offset;
            return x >= knob && x <= knob + 5 ? 33 : 0;
        }
        if (Within(y, 71, 87)) {
            if (Within(x, 63, 79)) return 8;
            if (Within(x, 89, 128)) return 9;
            if (Within(x, 140, 158)) return 10;
            if (Within(x, 168, 208)) return 11;
            return 0;
        }
        return 0;
    }
    if (Within(x, 224, 245)) {
        if (Within(y, 41, 61)) return 12;
        if (Within(y, 67, 87)) return 13;
        return 0;
    }
    if (Within(x, 264, 338)) return HitTestPad(x, y);
    if (Within(x, 361, 378)) return HitTestKeypadColumn(y, 22, 25, 28, 31);
    if (Within(x, 385, 402)) return HitTestKeypadColumn(y, 23, 26, 29, 21);
    if (Within(x, 409, 426)) return HitTestKeypadColumn(y, 24, 27, 30, 32);
    return 0;
}

int16_t DrawButtonFace(HWND hWnd, int16_t id, bool down) {
    if (id < 1 || id > 32) return 0;
    const ButtonFace& face = Button_Face[id];
    int16_t bitmap = down ? face.down : face.up;
    switch (id) {
        case 5:
            bitmap = Repeat_On == 0 ? (down ? 70 : 71) : (down ? 72 : 73);
            break;
        case 8:
            if (Audio_Channel == 0) bitmap = down ? 66 : 67;
            else if (Audio_Channel == 1) bitmap = down ? 68 : 69;
            else bitmap = down ? 64 : 65;
            break;
        case 10:
            bitmap = Mute_On == 0 ? (down ? 62 : 63) : (down ? 26 : 27);
            break;
        default:
            break;
    }
    DrawSkinBitmap(hWnd, Panel_Palette, bitmap, face.x, face.y, face.w, face.h);
    return bitmap;
}

void LoadHintText(const char* file) {
    char path[256];
    if (GetModuleFileName(hInst, path, sizeof path) == 0) return;
    char* cut = path;
    for (char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p + 1;
    *cut = 0;
    if (std::strlen(path) + std::strlen(file) + 1 > sizeof path) return;
    std::strcat(path, file);
    FILESTAT st;
    if (win::stat(path, &st) != 0 || st.st_mode != STAT_REGULAR) return;  // a FIFO would hold the start
    TextFile in{std::fopen(path, "rb"), false};
    if (!in.file) return;
    for (int id = 1; id <= BUTTON_COUNT; ++id)
        for (int column = 0; column < HINT_COLUMNS; ++column) ReadHintRecord(in, Hint_Table[id][column]);
    std::fclose(in.file);
}

void TimerProcHint(HWND hWnd, UINT, UINT, DWORD) {
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(hWnd, &pt);
    int16_t id;
    if (pt.x <= 0 || pt.y <= 0 || pt.x > 442 || pt.y > 100) {
        id = -1;
        if (Hint_Shown == 1) EraseHint(hWnd);
    } else {
        id = HitTestButton(pt.x, pt.y);
        // The position bar, knob and all, shows the time while something is open.
        if ((id == 0 || id == 33) && pt.x >= 57 && pt.x <= 213 && pt.y >= 59 && pt.y <= 67 &&
            (File_Loaded == 1 || Disc_Opened == 1))
            id = kTimeBarHint;
        if (id == kTimeBarHint && id == Hint_Button) {
            DrawTimeHint(hWnd);  // afresh at every tick: the time goes on
        } else if (id != 0 && id == Hint_Button) {
            if (Hint_Shown == 0) DrawHint(hWnd, id);
        } else if (Hint_Shown == 1) {
            EraseHint(hWnd);
        }
    }
    Hint_Button = id;
    Hint_Tick = static_cast<int16_t>((Hint_Tick + 1) % 3);
    if (Hint_Tick == 0 && (File_Loaded == 1 || Disc_Opened == 1) && Is_Playing == 1) UpdatePositionBar(hWnd);
}

void ResetSkinState() {
    LoadBuiltinHints();
    Hint_Button = -1;
    Hint_Tick = 0;
    Splash_Palette = 0;
}

