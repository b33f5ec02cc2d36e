// The control panel's artwork: the whole 442 x 100 client area drawn for one state of the player
// (repeat, audio channel, mute) with at most one button held down. Every face bitmap is cut from
// such a drawing, so a face always lines up with the background around it.
#pragma once

#include "font.h"
#include "image.h"

namespace skingen {

constexpr int kPanelWidth = 442;
constexpr int kPanelHeight = 100;

struct PanelState {
    int repeat_on = 0;
    int audio_channel = 2;  // 0 left, 1 right, 2 stereo
    int mute_on = 0;
    int pressed = 0;        // button id held down, 0 for none

    auto operator<=>(const PanelState&) const = default;
};

struct Fonts {
    const Font* bold = nullptr;  // sans bold: the name, the digits, the question mark
};

Image draw_panel(const PanelState& state, const Fonts& fonts);

// The position bar's knob, 5 x 9.
Image draw_knob();

// Strength of the dither used when the panel is quantised.
constexpr float kPanelDither = 0.11f;

}  // namespace skingen
