// The position bar and the volume line: the knob that shows where the media stands, follows a
// drag and seeks, and the green line that shows the volume for a moment after it changes.
#include "state/state.h"
#include "media/media.h"
#include "panel/panel.h"
#include "media/reply_number.h"

using namespace win;

namespace {

// The factors as the panel has always computed them: 157/999 held in single precision (just
// below 157/999, so 999 gives 156, never 157) and 1/152 in double precision (just below 1/152,
// so a seek lands one millisecond before an exact fraction of the length).
constexpr float kVolumeFactor = 157.0f / 999.0f;
constexpr double kSeekFactor = 1.0 / 152.0;
constexpr long double kBarScale = 152.0L;

constexpr int16_t kBarLeft = 57, kBarRight = 213, kLineY = 63;

// While the zero-length box is open its modal loop keeps running the refresh; one box is enough.
bool Zero_Length_Box_Open = false;

// Toward zero, and kept inside the 16 bits the offsets live in.
int16_t TruncateOffset(long double v) {
    if (!(v > -32768.0L)) return -32768;  // also a NaN
    if (v >= 32767.0L) return 32767;
    return static_cast<int16_t>(v);
}

void DrawLine(HWND hWnd, COLORREF colour, int16_t x0, int16_t x1) {
    HDC hDC = GetDC(hWnd);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(hDC, pen);
    MoveTo(hDC, x0, kLineY);
    LineTo(hDC, x1, kLineY);
    SelectObject(hDC, old);
    DeleteObject(pen);
    ReleaseDC(hWnd, hDC);
}

}  // namespace

void UpdatePositionBar(HWND hWnd) {
    SendMCI(hWnd, "set mcidrv time format ms ");
    SendMCI(hWnd, "status mcidrv length ");
    Video_Length_ms = ReplyNumber(MCI_Reply);
    SendMCI(hWnd, "status mcidrv position ");
    Video_Position_ms = ReplyNumber(MCI_Reply);
    TRACE(" Video_Position_ms/Video_Length_ms = (%ld,%ld)\n", static_cast<long>(Video_Position_ms),
          static_cast<long>(Video_Length_ms));

    int16_t offset = 0;
    if (Video_Length_ms == 0) {
        if (!Zero_Length_Box_Open) {
            Zero_Length_Box_Open = true;
            MessageBox(0, "Video_Length_ms==0", "SCROLLING", MB_OK);
            Zero_Length_Box_Open = false;
        }
    } else {
        offset = TruncateOffset(static_cast<long double>(Video_Position_ms) / Video_Length_ms * kBarScale);
        // A device that reports a position outside its length must not put the knob beside the
        // bar, over the other buttons.
        if (offset < 0) offset = 0;
        if (offset > 152) offset = 152;
    }
    Knob_Offset = offset;
    TRACE(" pos = %ld\n", static_cast<long>(offset + 57));
    DrawBarTrack(hWnd);
    DrawBarKnob(hWnd);
}

void DragKnob(HWND hWnd, int16_t x, int16_t y) {
    if (x < kBarLeft) {
        Knob_Offset = 0;
        DrawPositionBar(hWnd);
        return;
    }
    if (x > kBarRight) {
        Knob_Offset = 152;
        DrawPositionBar(hWnd);
        return;
    }
    if (x == Press_X) return;
    int16_t offset = static_cast<int16_t>(x - 60);
    if (offset < 0) offset = 0;
    if (offset > 152) offset = 152;
    Knob_Offset = offset;
    DrawPositionBar(hWnd);
    Press_X = x;
    Press_Y = y;
}

void SeekFromKnob(HWND hWnd) {
    SendMCI(hWnd, "set mcidrv time format ms ");
    SendMCI(hWnd, "status mcidrv length ");
    const int32_t length = ReplyNumber(MCI_Reply);
    long double target = static_cast<long double>(length) * Knob_Offset * static_cast<long double>(kSeekFactor);
    if (target < 0) target = 0;
    if (SendMCI(hWnd, "seek mcidrv to %ld ", static_cast<long>(target)) != 0) CloseDriver(hWnd);
}

void DrawVolumeLine(HWND hWnd) {
    const int16_t length =
        TruncateOffset(static_cast<long double>(Volume) * static_cast<long double>(kVolumeFactor));
    Volume_Bar_Length = length;
    DrawLine(hWnd, RGB(33, 255, 0), kBarLeft, static_cast<int16_t>(kBarLeft + length));
    if (length != 157) DrawLine(hWnd, RGB(0, 0, 0), static_cast<int16_t>(kBarLeft + length), kBarRight);
}

void TimerProcVolume(HWND hWnd, UINT, UINT, DWORD) {
    ++Volume_Ticks;
    if (Pressed_Button == 9 || Pressed_Button == 11) {
        DrawBarTrack(hWnd);
        Volume += Pressed_Button == 9 ? -62 : 62;
        if (Volume < 0) Volume = 0;
        if (Volume >= 1000) Volume = 999;
        DrawVolumeLine(hWnd);
        // Sent straight, and without the blank at the end that the volume commands have.
        SendMCIQuiet(hWnd, "setaudio mcidrv left volume to %ld", static_cast<long>(Volume));
        SendMCIQuiet(hWnd, "setaudio mcidrv right volume to %ld", static_cast<long>(Volume));
        Volume_Ticks = 0;
        DrawBarKnob(hWnd);
        return;
    }
    if (Volume_Ticks < 6) return;
    // Six quiet ticks: the line goes.
    DrawLine(hWnd, RGB(0, 0, 0), kBarLeft, kBarRight);
    KillTimer(hWnd, TIMER_VOLUME);
    Volume_Ticks = 0;
    DrawBarKnob(hWnd);
}
