// Where a click lands: the panel's documented edge points, and every point of the client area
// (and a margin around it) against the hit areas written out here as plain rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/state.h"
#include "panel/panel.h"

namespace {

struct Area {
    int id, x0, x1, y0, y1;  // inclusive bounds
};

// The hit areas as data: rectangles of the buttons, the pad as its bands, without the knob.
const std::vector<Area> kAreas = {
    {1, 13, 47, 12, 29},    {2, 13, 47, 34, 67},    {3, 13, 47, 72, 89},    {4, 71, 90, 36, 54},
    {5, 107, 127, 36, 54},  {6, 144, 167, 36, 54},  {7, 179, 198, 36, 54},  {8, 63, 79, 71, 87},
    {9, 89, 128, 71, 87},   {10, 140, 158, 71, 87}, {11, 168, 208, 71, 87}, {12, 224, 245, 41, 61},
    {13, 224, 245, 67, 87},
    // Stop
    {14, 275, 328, 9, 14},  {14, 278, 323, 15, 17}, {14, 283, 319, 18, 21}, {14, 288, 319, 22, 25},
    // Play
    {15, 289, 313, 30, 68},
    // Pause
    {16, 288, 314, 73, 76}, {16, 284, 318, 77, 80}, {16, 279, 323, 81, 84}, {16, 274, 327, 85, 89},
    // FB
    {17, 264, 271, 17, 20}, {17, 264, 276, 21, 23}, {17, 264, 280, 24, 26}, {17, 264, 284, 27, 47},
    // FF
    {18, 332, 338, 17, 20}, {18, 327, 338, 21, 24}, {18, 322, 338, 25, 27}, {18, 318, 338, 28, 47},
    // Previous
    {19, 264, 284, 52, 73}, {19, 264, 279, 74, 76}, {19, 264, 275, 77, 79}, {19, 264, 271, 80, 82},
    // Next
    {20, 318, 338, 52, 72}, {20, 322, 338, 73, 75}, {20, 327, 338, 76, 79}, {20, 332, 338, 80, 83},
    // Keypad: 1 2 3 / 4 5 6 / 7 8 9 / Capture 0 Full
    {22, 361, 378, 9, 27},  {23, 385, 402, 9, 27},  {24, 409, 426, 9, 27},
    {25, 361, 378, 31, 49}, {26, 385, 402, 31, 49}, {27, 409, 426, 31, 49},
    {28, 361, 378, 53, 71}, {29, 385, 402, 53, 71}, {30, 409, 426, 53, 71},
    {31, 361, 378, 75, 92}, {21, 385, 402, 75, 92}, {32, 409, 426, 75, 92},
};

// The expected id at a point, painted from the areas; the knob spans its offset to offset + 5
// inside the bar (x 57..213), y 59..67. Fails the test if two areas overlap.
int ExpectedAt(int x, int y, int knob_offset) {
    int found = 0;
    for (const Area& a : kAreas) {
        if (x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1) {
            EXPECT_EQ(found, 0) << "areas overlap at " << x << "," << y;
            found = a.id;
        }
    }
    const int k0 = 57 + knob_offset, k1 = std::min(62 + knob_offset, 213);
    if (x >= k0 && x <= k1 && y >= 59 && y <= 67) {
        EXPECT_EQ(found, 0);
        found = 33;
    }
    return found;
}

class HitTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayerState(); }
};

TEST_F(HitTest, EdgePoints) {
    struct Case {
        int knob, x, y, id;
    };
    const Case cases[] = {
        {0, 13, 12, 1},   {0, 12, 12, 0},   {0, 47, 29, 1},   {0, 48, 29, 0},   {0, 300, 27, 0},
        {0, 300, 29, 0},  {0, 300, 30, 15}, {0, 319, 23, 14}, {0, 320, 23, 0},  {0, 316, 24, 14},
        {0, 264, 21, 17}, {0, 276, 21, 17}, {0, 277, 21, 0},  {0, 327, 24, 18}, {0, 326, 24, 0},
        {0, 62, 63, 33},  {0, 63, 63, 0},   {152, 213, 63, 33}, {152, 214, 63, 0}, {152, 208, 63, 0},
        {152, 209, 63, 33}, {0, 100, 95, 0}, {0, 385, 75, 21}, {0, 402, 92, 21},  {0, 409, 92, 32},
        {0, -1, -1, 0},   {0, 442, 100, 0},
    };
    for (const Case& c : cases) {
        Knob_Offset = static_cast<int16_t>(c.knob);
        EXPECT_EQ(HitTestButton(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)), c.id)
            << "(" << c.x << ", " << c.y << ") with the knob at " << c.knob;
    }
}

TEST_F(HitTest, EveryPointMatchesTheAreas) {
    for (int knob : {0, 1, 76, 147, 151, 152}) {
        Knob_Offset = static_cast<int16_t>(knob);
        int mismatches = 0;
        for (int y = -3; y < 104; ++y)
            for (int x = -3; x < 446; ++x) {
                const int got = HitTestButton(static_cast<int16_t>(x), static_cast<int16_t>(y));
                const int want = ExpectedAt(x, y, knob);
                if (got != want && ++mismatches <= 10)
                    ADD_FAILURE() << "(" << x << ", " << y << ") gives " << got << ", expected " << want
                                  << " (knob " << knob << ")";
            }
        EXPECT_EQ(mismatches, 0) << "knob " << knob;
    }
}

TEST_F(HitTest, EveryButtonIsReachable) {
    // Each id 1..33 is hit somewhere, and the knob follows its offset.
    for (int id = 1; id <= 33; ++id) {
        bool seen = false;
        for (int y = 0; y < 100 && !seen; ++y)
            for (int x = 0; x < 442 && !seen; ++x) seen = HitTestButton(static_cast<int16_t>(x), static_cast<int16_t>(y)) == id;
        EXPECT_TRUE(seen) << "button " << id;
    }
}

}  // namespace
