// Drawing the skin: a paint shows the bitmaps composed at their places, each button face lands
// on its rectangle, the knob follows its offset, and the colour tables are read as the bitmaps
// say.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/gdi_objects.h"
#include "platform/core/messages.h"
#include "tests/panel/skin_fixture.h"

using namespace win;

namespace skin_test {
namespace {

class SkinDraw : public SkinTest {};

// The panel as the real skin bitmaps compose it for the current state.
Image ComposedPanel() {
    // Pastes follow the paint order where pictures overlap: the track (75) goes down before the
    // knob (76) that covers part of it. Any channel other than 0 or 1 takes bitmap 65.
    Image panel = skin_bitmap(1);
    panel.paste(skin_bitmap(Repeat_On == 0 ? 71 : 73), 107, 36);
    panel.paste(skin_bitmap(Audio_Channel == 0 ? 67 : Audio_Channel == 1 ? 69 : 65), 60, 70);
    panel.paste(skin_bitmap(Mute_On == 0 ? 63 : 27), 137, 70);
    panel.paste(skin_bitmap(75), 57, 59);
    panel.paste(skin_bitmap(76), 57 + Knob_Offset, 59);
    return panel;
}

TEST_F(SkinDraw, PaintComposesTheSkinBitmaps) {
    struct State {
        int repeat, channel, mute, knob;
    };
    // Channel 7 checks that a value outside 0 to 2 falls back to the same face as 2. Knob 152 is
    // the right end of the bar.
    const State states[] = {{0, 2, 0, 0}, {1, 0, 1, 152}, {0, 1, 0, 76}, {1, 7, 0, 3}};
    ASSERT_EQ(skin_bitmap(1).width, 442) << skin_bitmap_path(1);
    int n = 0;
    for (const State& s : states) {
        // The state is set before the panel is made, because the pixels are read straight after
        // its first paint.
        Repeat_On = static_cast<int16_t>(s.repeat);
        Audio_Channel = static_cast<int16_t>(s.channel);
        Mute_On = static_cast<int16_t>(s.mute);
        Knob_Offset = static_cast<int16_t>(s.knob);
        HWND panel = make_panel();
        // The counter gives each state its own pair of PNG names, so a later mismatch does not
        // overwrite an earlier one.
        EXPECT_TRUE(same_image(window_pixels(panel), ComposedPanel(), "panel-paint-" + std::to_string(n++)));
        DestroyWindow(panel);
    }
}

// The ten ids are all that ComposedPanel can choose from: the background, two repeat, three
// channel and two mute faces, the track and the knob. Comparing with stored pictures catches a
// mistake that ComposedPanel and the paint code might share.
TEST_F(SkinDraw, PaintMatchesGoldenPanels) {
    // Synthetic skin bitmaps; the expected panels were composed from them by another program.
    for (int id : {1, 27, 63, 65, 67, 69, 71, 73, 75, 76})
        override_bitmap_from_file(id, data_path("inputs/" + std::to_string(id) + ".bmp"));
    struct Golden {
        const char* name;
        int repeat, channel, mute, knob;
    };
    const Golden goldens[] = {
        {"panel_default", 0, 2, 0, 0},
        {"panel_repeat_left_muted_end", 1, 0, 1, 152},
        {"panel_right_knob_76", 0, 1, 0, 76},
    };
    for (const Golden& g : goldens) {
        Repeat_On = static_cast<int16_t>(g.repeat);
        Audio_Channel = static_cast<int16_t>(g.channel);
        Mute_On = static_cast<int16_t>(g.mute);
        Knob_Offset = static_cast<int16_t>(g.knob);
        HWND panel = make_panel();
        auto expected = read_png(data_path(std::string("expected/") + g.name + ".png"));
        // Stops here because the next line dereferences the picture.
        ASSERT_TRUE(expected) << g.name;
        EXPECT_TRUE(same_image(window_pixels(panel), *expected, std::string("panel-") + g.name));
        DestroyWindow(panel);
    }
}

TEST_F(SkinDraw, ButtonFacesLandOnTheirRectangles) {
    struct Face {
        int id, x, y, up, down;
        // Points at the shared variable that selects the face pair, or is null when the button has
        // a single pair. With Repeat_On at 1, for example, button 5 shows 73 up and 72 down.
        int16_t* state;
        int value;
    };
    const Face faces[] = {
        {1, 13, 12, 12, 13, nullptr, 0},     {2, 13, 34, 51, 50, nullptr, 0},    {3, 13, 72, 25, 24, nullptr, 0},
        {4, 71, 36, 11, 9, nullptr, 0},      {5, 107, 36, 71, 70, &Repeat_On, 0}, {5, 107, 36, 73, 72, &Repeat_On, 1},
        {6, 144, 36, 55, 54, nullptr, 0},    {7, 179, 36, 23, 22, nullptr, 0},
        {8, 60, 70, 67, 66, &Audio_Channel, 0}, {8, 60, 70, 69, 68, &Audio_Channel, 1},
        {8, 60, 70, 65, 64, &Audio_Channel, 2}, {9, 86, 70, 59, 58, nullptr, 0},
        {10, 137, 70, 63, 62, &Mute_On, 0}, {10, 137, 70, 27, 26, &Mute_On, 1}, {11, 162, 70, 61, 60, nullptr, 0},
        {12, 220, 40, 10, 8, nullptr, 0},   {13, 220, 66, 21, 20, nullptr, 0},  {14, 273, 9, 57, 56, nullptr, 0},
        {15, 289, 30, 3, 2, nullptr, 0},    {16, 272, 73, 49, 48, nullptr, 0},  {17, 264, 16, 17, 16, nullptr, 0},
        {18, 318, 16, 19, 18, nullptr, 0},  {19, 264, 52, 7, 6, nullptr, 0},    {20, 318, 52, 15, 14, nullptr, 0},
        {21, 385, 75, 29, 28, nullptr, 0},  {22, 361, 9, 31, 30, nullptr, 0},   {23, 385, 9, 33, 32, nullptr, 0},
        {24, 409, 9, 35, 34, nullptr, 0},   {25, 361, 31, 37, 36, nullptr, 0},  {26, 385, 31, 39, 38, nullptr, 0},
        {27, 409, 31, 41, 40, nullptr, 0},  {28, 361, 53, 43, 42, nullptr, 0},  {29, 385, 53, 45, 44, nullptr, 0},
        {30, 409, 53, 47, 46, nullptr, 0},  {31, 361, 75, 215, 214, nullptr, 0}, {32, 409, 75, 217, 216, nullptr, 0},
    };
    HWND panel = make_panel();
    for (const Face& f : faces) {
        if (f.state) *f.state = static_cast<int16_t>(f.value);
        // Down comes first so that the up pass has to replace it; an up face left from the first
        // paint could otherwise match without being drawn.
        for (bool down : {true, false}) {
            const int bitmap = down ? f.down : f.up;
            const Image face = skin_bitmap(bitmap);
            // An empty picture would be compared with an empty crop and pass, so the width is
            // checked first.
            ASSERT_GT(face.width, 0) << bitmap;
            EXPECT_EQ(DrawButtonFace(panel, static_cast<int16_t>(f.id), down), bitmap) << "button " << f.id;
            const std::string name = "panel-face-" + std::to_string(f.id) + (down ? "-down" : "-up");
            EXPECT_TRUE(same_image(window_pixels(panel).crop(f.x, f.y, face.width, face.height), face, name));
        }
        // Later rows start from 0 again instead of inheriting this row's value.
        if (f.state) *f.state = 0;
    }
}

TEST_F(SkinDraw, KnobAndButtonsWithoutFacesDrawNothing) {
    HWND panel = make_panel();
    const Image before = window_pixels(panel);
    // 33 is the number Pressed_Button takes while the knob is held, and 0 is its value with no
    // button pressed. Neither has a face, which the return value 0 reports.
    EXPECT_EQ(DrawButtonFace(panel, 33, true), 0);
    EXPECT_EQ(DrawButtonFace(panel, 0, false), 0);
    EXPECT_TRUE(same_image(window_pixels(panel), before, "panel-no-face"));
}

TEST_F(SkinDraw, KnobAtTheEndCoversTheLastFiveColumns) {
    HWND panel = make_panel();
    KnobToEnd(panel);
    EXPECT_EQ(Knob_Offset, 152);
    const Image shown = window_pixels(panel);
    // Offset 152 puts the knob at x = 57 + 152 = 209, and its 5 columns end at 213, the last
    // column of the 157 wide track.
    EXPECT_TRUE(same_image(shown.crop(209, 59, 5, 9), skin_bitmap(76), "panel-knob-end"));
    // The column left of it is the track's, and nothing is drawn right of the track.
    EXPECT_TRUE(same_image(shown.crop(57, 59, 152, 9), skin_bitmap(75).crop(0, 0, 152, 9), "panel-track-end"));
    EXPECT_TRUE(same_image(shown.crop(214, 59, 2, 9), skin_bitmap(1).crop(214, 59, 2, 9), "panel-after-track"));

    // Moving back from the far end must also restore the track where the knob was, so the whole
    // strip is compared and not just the new knob position.
    KnobToStart(panel);
    EXPECT_EQ(Knob_Offset, 0);
    Image expected = skin_bitmap(75);
    expected.paste(skin_bitmap(76), 0, 0);
    EXPECT_TRUE(same_image(window_pixels(panel).crop(57, 59, 157, 9), expected, "panel-knob-start"));
}

TEST_F(SkinDraw, ColourTableIsReadAsTheHeaderSays) {
    HWND panel = make_panel();
    std::vector<std::uint32_t> full(256);
    // Red equals the index, so no two entries are alike and a wrong lookup shows. Entry 200 is red
    // 200, green 55, blue 88 (600 mod 256).
    for (int i = 0; i < 256; ++i) full[i] = static_cast<std::uint32_t>((i << 16) | ((255 - i) << 8) | (i * 3 % 256));
    // 0 colours with 8 bits: a table of 256 entries, the pixels after it.
    override_resource(RT_BITMAP, 900, packed_bitmap(4, 3, full, 0, [](int x, int y) { return 200 + x + 4 * y; }));
    // The indexes run from 200 to 211, so a table cut short, or pixels read from the wrong offset,
    // would give other colours.
    DrawSkinBitmap(panel, Panel_Palette, 900, 10, 20, 4, 3);
    const Image shown = window_pixels(panel);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(shown.at(10 + x, 20 + y), full[200 + x + 4 * y]) << x << "," << y;

    // 20 colours: the pixels follow the 20 entries, and an index beyond them shows black.
    std::vector<std::uint32_t> twenty(full.begin(), full.begin() + 20);
    // Column 2 holds index 25, past the 20 entries. The other pixels hold 5 + x + 3y, so (1, 1) is
    // entry 9, expected below at (31, 41).
    override_resource(RT_BITMAP, 901, packed_bitmap(3, 2, twenty, 20, [](int x, int y) { return x == 2 ? 25 : 5 + x + 3 * y; }));
    DrawSkinBitmap(panel, Panel_Palette, 901, 30, 40, 3, 2);
    const Image after = window_pixels(panel);
    EXPECT_EQ(after.at(30, 40), full[5]);
    EXPECT_EQ(after.at(31, 41), full[9]);
    EXPECT_EQ(after.at(32, 40), 0u);
    EXPECT_EQ(after.at(32, 41), 0u);
}

TEST_F(SkinDraw, BottomUpBitmapFillsFromItsLowerLeftCorner) {
    HWND panel = make_panel();
    std::vector<std::uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // 4 x 4, drawn as 3 x 2: the lower-left 3 x 2 pixels show.
    override_resource(RT_BITMAP, 902, packed_bitmap(4, 4, colours, 4, [](int x, int y) { return (x + y) % 4; }));
    DrawSkinBitmap(panel, Panel_Palette, 902, 0, 0, 3, 2);
    const Image shown = window_pixels(panel);
    // Rows here count from the top, so the lower two source rows, 2 and 3, land on rows 0 and 1,
    // hence the + 2. Pixel (0, 0) is colours[2], green; starting from the top-left corner would
    // give colours[0], black.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(shown.at(x, y), colours[(x + y + 2) % 4]) << x << "," << y;
}

TEST_F(SkinDraw, MissingOrShortBitmapDrawsNothing) {
    HWND panel = make_panel();
    const Image before = window_pixels(panel);
    DrawSkinBitmap(panel, Panel_Palette, 999, 0, 0, 20, 20);  // no such resource
    // The single colour is white, so that pixels drawn by mistake stand out from the panel.
    auto short_bitmap = packed_bitmap(16, 16, {0xFFFFFF}, 1, [](int, int) { return 0; });
    // The pixels take 16 x 16 = 256 bytes; dropping 17 loses one whole row and one byte of the
    // next.
    short_bitmap.resize(short_bitmap.size() - 17);
    override_resource(RT_BITMAP, 903, short_bitmap);
    DrawSkinBitmap(panel, Panel_Palette, 903, 0, 0, 16, 16);
    // Twelve bytes cannot hold even the 40-byte info header, so its fields must not be read as if
    // they were there.
    override_resource(RT_BITMAP, 904, std::vector<std::uint8_t>(12, 0));
    DrawSkinBitmap(panel, Panel_Palette, 904, 0, 0, 16, 16);
    // One comparison covers all three calls, since none of them may change a pixel.
    EXPECT_TRUE(same_image(window_pixels(panel), before, "panel-missing"));
}

TEST_F(SkinDraw, PanelPaletteHoldsTheSkinColours) {
    const plat::GdiObject* palette = plat::gdi_object(Panel_Palette);
    ASSERT_NE(palette, nullptr);
    // The loop below indexes 230 entries, so a different size has to stop the test here.
    ASSERT_EQ(palette->entries.size(), 230u);
    const std::uint32_t first[22] = {0xFFFFFF, 0xFFF7F7, 0x8C7363, 0xE7CEBD, 0xD6B59C, 0xA59484, 0xD6BDA5, 0x948473,
                                     0xCEAD8C, 0xC69C73, 0x5A4229, 0xA57342, 0x7B5A31, 0x423118, 0x7B6B20, 0x292110,
                                     0x4A4229, 0x106300, 0x21FF00, 0x000000, 0x000000, 0x000000};
    for (int i = 0; i < 230; ++i) {
        const PALETTEENTRY& e = palette->entries[i];
        EXPECT_EQ(e.peFlags, 0) << i;
        // Flags are checked for the whole palette, but colours only for the 22 entries listed
        // above.
        if (i < 22) {
            EXPECT_EQ(static_cast<std::uint32_t>((e.peRed << 16) | (e.peGreen << 8) | e.peBlue), first[i]) << i;
        }
    }
    // The skin bitmaps' own tables hold those 20 colours in that order (14 differs, as noted).
    std::ifstream in(skin_bitmap_path(1), std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 is the 14-byte file header plus the 40-byte info header, and 80 is 20 table entries of 4
    // bytes. This keeps the indexing below inside the file; the last byte it reads is 132.
    ASSERT_GT(file.size(), 54u + 80u);
    for (int i = 0; i < 20; ++i) {
        if (i == 14) continue;
        // A table entry is stored as blue, green, red and a reserved byte. Entry 1 starts at byte
        // 58, where F7 F7 FF gives 0xFFF7F7.
        const std::uint32_t c = (file[54 + 4 * i + 2] << 16) | (file[54 + 4 * i + 1] << 8) | file[54 + 4 * i];
        EXPECT_EQ(c, first[i]) << "bitmap 1, entry " << i;
    }
}

}  // namespace
}  // namespace skin_test
