/*
 * Lists the rectangles to cut from the drawn panel, each with its bitmap id and the state the
 * panel must show. The whole panel comes first, then the buttons in up and down pairs, then the
 * position bar track. The two faces of a pair share rectangle and state and differ only in the
 * button held down, so one can replace the other in place.
 */
#include "skin_table.h"

namespace skingen {

namespace {

struct Face {
    int button;
    int x, y, width, height;
};

PanelState pressed(int button, PanelState s = {}) {
    s.pressed = button;
    return s;
}

PanelState with(int repeat_on, int audio_channel, int mute_on) {
    PanelState s;
    s.repeat_on = repeat_on;
    s.audio_channel = audio_channel;
    s.mute_on = mute_on;
    return s;
}

std::vector<SkinBitmap> build() {
    std::vector<SkinBitmap> v;
    auto pair = [&](int up, int down, Face f, PanelState state = {}) {
        v.push_back({up, f.x, f.y, f.width, f.height, state});
        v.push_back({down, f.x, f.y, f.width, f.height, pressed(f.button, state)});
    };
    v.push_back({1, 0, 0, kPanelWidth, kPanelHeight, {}});

    pair(12, 13, {1, 13, 12, 40, 22});    // Eject
    pair(51, 50, {2, 13, 34, 40, 38});    // Power
    pair(25, 24, {3, 13, 72, 40, 22});    // Minimize
    pair(11, 9, {4, 71, 36, 25, 25});     // Config
    pair(71, 70, {5, 107, 36, 25, 25}, with(0, 2, 0));  // Repeat off
    pair(73, 72, {5, 107, 36, 25, 25}, with(1, 2, 0));  // Repeat on
    pair(55, 54, {6, 144, 36, 25, 25});   // Restart
    pair(23, 22, {7, 179, 36, 25, 25});   // About
    pair(67, 66, {8, 60, 70, 32, 24}, with(0, 0, 0));   // Audio Channel left
    pair(69, 68, {8, 60, 70, 32, 24}, with(0, 1, 0));   // right
    pair(65, 64, {8, 60, 70, 32, 24}, with(0, 2, 0));   // stereo
    // Rectangles in this row may overlap: this one spans x 86 to 138 and the audio channel's 60 to
    // 92, so both cuts contain the strip between 86 and 92.
    pair(59, 58, {9, 86, 70, 52, 24});    // Volume Decrease
    pair(63, 62, {10, 137, 70, 32, 24}, with(0, 2, 0)); // Mute, sound on
    pair(27, 26, {10, 137, 70, 32, 24}, with(0, 2, 1)); // Mute, muted
    pair(61, 60, {11, 162, 70, 54, 24});  // Volume Increase
    pair(10, 8, {12, 220, 40, 32, 26});   // Open CDROM
    pair(21, 20, {13, 220, 66, 32, 26});  // Open File
    pair(57, 56, {14, 273, 9, 62, 21});   // Stop
    pair(3, 2, {15, 289, 30, 29, 43});    // Play
    pair(49, 48, {16, 272, 73, 62, 21});  // Pause
    pair(17, 16, {17, 264, 16, 25, 36});  // FB
    pair(19, 18, {18, 318, 16, 25, 36});  // FF
    pair(7, 6, {19, 264, 52, 25, 36});    // Previous
    pair(15, 14, {20, 318, 52, 25, 36});  // Next
    static const int key_x[3] = {361, 385, 409};
    static const int key_y[4] = {9, 31, 53, 75};
    for (int d = 0; d <= 9; ++d) {
        // Digits 1 to 9 fill three rows from the top, and 0 sits in the middle of the fourth. For
        // 5, col is 4 % 3 = 1 and row is 4 / 3 = 1, so the key lies at 385, 31 with ids 39 and 38
        // and button 26.
        int col = d == 0 ? 1 : (d - 1) % 3, row = d == 0 ? 3 : (d - 1) / 3;
        pair(29 + 2 * d, 28 + 2 * d, {21 + d, key_x[col], key_y[row], 24, 22});
    }
    pair(215, 214, {31, 361, 75, 24, 22});  // Capture
    pair(217, 216, {32, 409, 75, 24, 22});  // Full

    v.push_back({75, 57, 59, 157, 9, {}});  // position bar track
    return v;
}

}  // namespace

const std::vector<SkinBitmap>& skin_bitmaps() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SkinBitmap> table = build();
    return table;
}

}  // namespace skingen
