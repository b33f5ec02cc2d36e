// The keyboard map: every panel command has a key, in the panel and in the video window alike.
// The keys are the command table's; the commands always get the control panel, which receives
// the notifications of their plays.
#include "app/state.h"
#include "commands/commands.h"
#include "disc/psd.h"
#include "pbc/pbc.h"

using namespace win;

LRESULT ProcessKeyboardInput(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)hWnd;
    if (GetActiveWindow() == hWND_panel) Panel_Active = 1;
    // Digits are taken before the upper-casing; the table holds them as they are.
    WPARAM key = wParam;
    if (key >= 'a' && key <= 'z') key = static_cast<WPARAM>(key - 'a' + 'A');
    if (const CommandRow* row = FindKeyCommand(key)) {
        CommandCall call;
        call.hWnd = hWND_panel;
        call.message = message;
        call.wParam = wParam;
        call.lParam = lParam;
        call.keys = 0;  // FB and FF from the keyboard take the smallest step
        RunKeyCommand(*row, call);
    }
    return 0;
}

void AddNumberKey(HWND hWnd, char digit) {
    (void)hWnd;
    // Numbers select under playback control, or a track of a whole disc opened as such; -1 is
    // the time before the first medium.
    if (PBC_Active == 0 && Force_VCD1 != 1) return;
    if (Number_Key_Count >= 255) return;

    UINT delay = 1500;
    if (PBC_Active == 1 && PSD.psd.sl.item_base < 10 && PSD.psd.sl.item_base + PSD.item_num < 10) {
        // Every selection number of the list has one digit: a digit in range is a whole number.
        // One out of range selects nothing and is dropped, so the next digit is taken alone
        // rather than as the second digit of a number that cannot be chosen.
        const int v = digit - '0';
        if (v < PSD.psd.sl.item_base || v >= PSD.psd.sl.item_base + PSD.item_num) return;
        delay = 0;
    }
    KillTimer(hWND_panel, TIMER_NUMBER);
    Number_Keys[Number_Key_Count] = digit;
    Number_Key_Count = static_cast<int16_t>(Number_Key_Count + 1);
    Number_Keys[Number_Key_Count] = 0;
    SetTimer(hWND_panel, TIMER_NUMBER, delay, TimerProcNumber);
}
