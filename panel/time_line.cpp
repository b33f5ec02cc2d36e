// The time on screen, without a change to the skin: the hint over the position bar, and a line
// over the picture for a moment (key O, and after every seek and track jump). The device is
// asked straight (no trace, no box), and the time format it had is put back, so nothing the
// player set changes under it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "state/state.h"
#include "disc/psd.h"
#include "disc/volume_set.h"
#include "panel/panel.h"
#include "platform/overlay.h"

using namespace win;

namespace {

constexpr UINT TIMER_TIME_LINE = 15;  // on the panel: takes the line off the picture
constexpr UINT kTimeLine_ms = 2000;   // key O
constexpr UINT kSeekLine_ms = 1500;   // after a seek or a jump
constexpr int16_t kTimeHintX = 57, kTimeHintY = 44;  // just above the bar

// One device question in buffers of our own; false when refused.
bool Ask(HWND hWnd, const char* command, char* reply, UINT size) {
    reply[0] = 0;
    return mciSendString(command, reply, size, hWnd) == 0;
}

bool AskNumber(HWND hWnd, const char* command, int32_t& value) {
    char reply[64];
    if (!Ask(hWnd, command, reply, sizeof reply)) return false;
    char* end = nullptr;
    const long v = std::strtol(reply, &end, 10);
    if (end == reply) return false;
    value = static_cast<int32_t>(v);
    return true;
}

void FormatClock(char* out, std::size_t size, int32_t ms) {
    if (ms < 0) ms = 0;
    const int32_t s = ms / 1000;
    std::snprintf(out, size, "%02ld:%02ld", static_cast<long>(s / 60), static_cast<long>(s % 60));
}

HWND PictureWindow(HWND hWnd) {
    if (hWND_video && IsWindow(hWND_video)) return hWND_video;
    // A whole disc named on the command line plays in the device's own window.
    int32_t handle = 0;
    if (Disc_Opened == 1 && AskNumber(hWnd, "status mcidrv window handle ", handle) && handle > 0)
        return static_cast<HWND>(handle);
    return 0;
}

void ShowLine(HWND hWnd, UINT how_long_ms) {
    char text[96];
    const HWND picture = PictureWindow(hWnd);
    if (!picture || !ReadTimeText(hWnd, text, sizeof text, true)) return;
    plat::set_overlay_line(picture, text);
    Time_Line_Window = picture;
    SetTimer(hWND_panel, TIMER_TIME_LINE, how_long_ms, TimerProcTimeLine);
}

}  // namespace

HWND Time_Line_Window = 0;

void FormatTimeText(char* out, std::size_t size, int32_t elapsed_ms, int32_t total_ms, const char* where) {
    char elapsed[16], total[16];
    FormatClock(elapsed, sizeof elapsed, elapsed_ms);
    FormatClock(total, sizeof total, total_ms);
    if (where && *where) std::snprintf(out, size, "%s  %s / %s", where, elapsed, total);
    else std::snprintf(out, size, "%s / %s", elapsed, total);
}

bool ReadTimeText(HWND hWnd, char* text, std::size_t size, bool with_list) {
    text[0] = 0;
    if (File_Loaded != 1 && Disc_Opened != 1) return false;
    char format[32];
    if (!Ask(hWnd, "status mcidrv time format ", format, sizeof format) || !format[0]) return false;
    int32_t elapsed = 0, total = 0;
    char where[48] = "";
    bool ok = true;
    if (Disc_Opened == 1 && PBC_Active != 1) {
        // A whole disc: the time within the track that plays.
        int32_t track = 0;
        char position[32], ignored[8], command[64];
        ok = AskNumber(hWnd, "status mcidrv current track ", track) &&
             Ask(hWnd, "set mcidrv time format tmsf ", ignored, sizeof ignored) &&
             Ask(hWnd, "status mcidrv position ", position, sizeof position);
        int t = 0, m = 0, s = 0, f = 0;
        ok = ok && std::sscanf(position, "%d:%d:%d:%d", &t, &m, &s, &f) == 4;
        elapsed = ((m * 60 + s) * 75 + f) * 1000 / 75;
        std::snprintf(command, sizeof command, "status mcidrv length track %ld ", static_cast<long>(track));
        ok = ok && Ask(hWnd, "set mcidrv time format ms ", ignored, sizeof ignored) && AskNumber(hWnd, command, total);
        std::snprintf(where, sizeof where, "track %ld", static_cast<long>(track));
    } else {
        char ignored[8];
        ok = Ask(hWnd, "set mcidrv time format ms ", ignored, sizeof ignored) &&
             AskNumber(hWnd, "status mcidrv position ", elapsed) && AskNumber(hWnd, "status mcidrv length ", total);
        if (PBC_Active == 1 && with_list)
            std::snprintf(where, sizeof where, "%s", PSD.type == 0x10 ? "play list" : "selection list");
    }
    // The format the player had, whatever it was.
    char command[64], ignored[8];
    std::snprintf(command, sizeof command, "set mcidrv time format %s ", format);
    Ask(hWnd, command, ignored, sizeof ignored);
    if (!ok) return false;
    // A disc of a set says which one it is.
    if (DiscInSet()) {
        const std::size_t used = std::strlen(where);
        std::snprintf(where + used, sizeof where - used, "%sdisc %d/%d", used ? "  " : "", Volume_Number, Volume_Count);
    }
    FormatTimeText(text, size, elapsed, total, where);
    return true;
}

void CommandShowTime(HWND hWnd) { ShowLine(hWnd, kTimeLine_ms); }

void ShowTimeAfterSeek(HWND hWnd) {
    // Only where someone sees it: the questions to the device are not free.
    if (plat::overlays_visible()) ShowLine(hWnd, kSeekLine_ms);
}

void TimerProcTimeLine(HWND hWnd, UINT, UINT, DWORD) {
    KillTimer(hWnd, TIMER_TIME_LINE);
    if (Time_Line_Window && IsWindow(Time_Line_Window)) plat::set_overlay_line(Time_Line_Window, "");
    Time_Line_Window = 0;
}

void DrawTimeHint(HWND hWnd) {
    char text[96];
    if (!ReadTimeText(hWnd, text, sizeof text, false)) return;
    // The panel is drawn again under it first: the new text may be shorter.
    if (Hint_Shown == 1) {
        InvalidateRect(hWnd, nullptr, FALSE);
        UpdateWindow(hWnd);
    }
    HDC hDC = GetDC(hWnd);
    SetBkColor(hDC, RGB(255, 255, 0));
    SetTextColor(hDC, RGB(0, 0, 0));
    TextOut(hDC, kTimeHintX, kTimeHintY, text, static_cast<int>(std::strlen(text)));
    ReleaseDC(hWnd, hDC);
    Hint_Shown = 1;
}
