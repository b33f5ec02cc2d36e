// The skin's own state: the button table, the hint texts and places, the hint timer's memory and
// the start-up picture's palette. The routines are declared in panel/panel.h.
#pragma once

#include <cstdint>

#include "platform/win.h"

// A face: the rectangle a button's bitmaps fill, and its up and down bitmaps (0 when the face
// depends on the state or the button has none).
struct ButtonFace {
    int16_t x, y, w, h;
    int16_t up, down;
};

constexpr int16_t BUTTON_COUNT = 33;
constexpr int16_t HINT_COLUMNS = 3;
constexpr int16_t HINT_LENGTH = 64;  // 63 characters and the terminator

// Indexed by button id (entry 0 is "no button").
extern const ButtonFace Button_Face[BUTTON_COUNT + 1];
extern char Hint_Table[BUTTON_COUNT + 1][HINT_COLUMNS][HINT_LENGTH];
extern const win::POINT Hint_Position[BUTTON_COUNT + 1];

extern int16_t Hint_Button;  // the button under the cursor at the last hint tick; -1 outside
extern int16_t Hint_Tick;    // hint ticks modulo 3

extern win::HPALETTE Splash_Palette;

// Hint texts back to the built-in ones, the hint timer's memory to its start.
void ResetSkinState();
