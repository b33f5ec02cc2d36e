// The position bar (knob from the device, drag and seek) and the volume line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/state.h"
#include "panel/panel.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PositionBar : public PanelTest {};

struct RefreshCase {
    const char* position;
    const char* length;
    int16_t offset;
};

TEST_F(PositionBar, RefreshPlacesTheKnobByPositionOverLength) {
    const RefreshCase cases[] = {
        {"0", "1000", 0},   {"1000", "1000", 152}, {"500", "1000", 76},   {"1", "3", 50},
        {"999", "1000", 151},
        // A device that reports more than its length, or less than nothing, keeps the knob on the bar.
        {"2000", "1000", 152}, {"-5", "1000", 0},   {"2147483647", "1", 152},
    };
    OpenFile();
    for (const auto& c : cases) {
        mci->on("status mcidrv length ", c.length, 0, 1);
        mci->on("status mcidrv position ", c.position, 0, 1);
        Mark();
        clear_trace();
        UpdatePositionBar(panel);
        EXPECT_EQ(Knob_Offset, c.offset) << c.position << "/" << c.length;
        EXPECT_THAT(Sent(), ElementsAre("set mcidrv time format ms ", "status mcidrv length ", "status mcidrv position "));
        EXPECT_NE(trace().find(" Video_Position_ms/Video_Length_ms = (" + std::string(c.position) + "," + c.length +
                               ")\n pos = " + std::to_string(c.offset + 57) + "\n"),
                  std::string::npos)
            << trace();
    }
    EXPECT_TRUE(plat::headless::boxes().empty());
}

TEST_F(PositionBar, AZeroLengthShowsOneBoxAtATime) {
    OpenFile(0);
    mci->on("status mcidrv length ", "0");
    mci->on("status mcidrv position ", "0");
    Knob_Offset = 90;
    // The box stays open ten seconds while a refresh runs every second.
    plat::headless::script_box({IDOK, 10000});
    int refreshes = 0;
    static int* counter;
    counter = &refreshes;
    SetTimer(panel, 99, 1000, [](HWND h, UINT, UINT, DWORD) {
        ++*counter;
        UpdatePositionBar(h);
    });
    UpdatePositionBar(panel);
    EXPECT_GE(refreshes, 9);
    ASSERT_EQ(plat::headless::boxes().size(), 1u);
    EXPECT_EQ(plat::headless::boxes()[0].text, "Video_Length_ms==0");
    EXPECT_EQ(plat::headless::boxes()[0].caption, "SCROLLING");
    EXPECT_EQ(plat::headless::boxes()[0].flags, MB_OK);
    EXPECT_EQ(Knob_Offset, 0);
    // Once it is closed, the next zero length is reported again.
    KillTimer(panel, 99);
    UpdatePositionBar(panel);
    EXPECT_EQ(plat::headless::boxes().size(), 2u);
}

struct DragCase {
    int16_t x;
    int16_t offset;
    bool moves_press_point;
};

TEST_F(PositionBar, DragPutsTheKnobUnderTheCursorWithinTheBar) {
    const DragCase cases[] = {
        {56, 0, false}, {60, 0, true}, {61, 1, true}, {100, 40, true}, {212, 152, true}, {213, 152, true}, {214, 152, false},
    };
    for (const auto& c : cases) {
        Press_X = 30;
        Press_Y = 5;
        Knob_Offset = 77;
        DragKnob(panel, c.x, 64);
        EXPECT_EQ(Knob_Offset, c.offset) << c.x;
        EXPECT_EQ(Press_X, c.moves_press_point ? c.x : 30) << c.x;
        EXPECT_EQ(Press_Y, c.moves_press_point ? 64 : 5) << c.x;
    }
}

struct SeekCase {
    int32_t length;
    int16_t offset;
    const char* seek;
};

TEST_F(PositionBar, SeekLandsJustBeforeTheExactFraction) {
    const SeekCase cases[] = {
        {3600000, 76, "seek mcidrv to 1799999 "}, {3600000, 152, "seek mcidrv to 3599999 "},
        {3600000, 0, "seek mcidrv to 0 "},        {3600000, 1, "seek mcidrv to 23684 "},
        {1520, 1, "seek mcidrv to 9 "},           {2147483647, 152, "seek mcidrv to 2147483646 "},
    };
    OpenFile();
    for (const auto& c : cases) {
        mci->on("status mcidrv length ", std::to_string(c.length), 0, 1);
        Knob_Offset = c.offset;
        Mark();
        SeekFromKnob(panel);
        EXPECT_THAT(Sent(), ElementsAre("set mcidrv time format ms ", "status mcidrv length ", c.seek));
    }
    EXPECT_EQ(Video_Length_ms, 1200000);  // the drag does not keep the length it reads
}

TEST_F(PositionBar, DraggingTheKnobSeeksAtEveryMove) {
    OpenFile(3600000);
    Is_Playing = 1;
    Knob_Offset = 38;  // the knob covers x 95..100
    Press({100, 63});
    ASSERT_EQ(Pressed_Button, 33);
    EXPECT_THAT(Sent(), IsEmpty());
    // A first move to the press point seeks but does not move the knob.
    Move({100, 63});
    EXPECT_EQ(Knob_Offset, 38);
    EXPECT_THAT(Sent(), ElementsAre("set mcidrv time format ms ", "status mcidrv length ", "seek mcidrv to 899999 "));
    Mark();
    Move({136, 40});  // off the bar vertically: the knob follows x alone
    EXPECT_EQ(Knob_Offset, 76);
    EXPECT_EQ(Sent().back(), "seek mcidrv to 1799999 ");
    Move({300, 63});
    EXPECT_EQ(Knob_Offset, 152);
    Release({300, 63});
    EXPECT_EQ(Pressed_Button, 0);
    EXPECT_EQ(Is_Playing, 1);
    Mark();
    Move({120, 63});  // no button held
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(PositionBar, ARefusedDragSeekClosesTheMediaAndEndsTheDrag) {
    OpenFile(3600000);
    Knob_Offset = 0;
    Press({59, 63});
    mci->on("seek mcidrv to ", "", MCIERR_OUTOFRANGE);
    Move({120, 63});
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(plat::headless::boxes().size(), 1u);
    Mark();
    Move({140, 63});
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(Knob_Offset, 60);
}

TEST_F(PositionBar, NoMediaNoKnobDrag) {
    Press({59, 63});
    ASSERT_EQ(Pressed_Button, 33);
    Move({120, 63});
    EXPECT_EQ(Knob_Offset, 0);
    EXPECT_THAT(Sent(), IsEmpty());
}

struct LineCase {
    int32_t volume;
    int16_t length;
};

TEST_F(PositionBar, VolumeLineIsGreenInProportionThenBlack) {
    const LineCase cases[] = {{0, 0},     {32, 5},    {62, 9},    {124, 19}, {500, 78},
                              {838, 131}, {900, 141}, {962, 151}, {999, 156}};
    constexpr uint32_t kGreen = 0x21FF00, kBlack = 0x000000;
    for (const auto& c : cases) {
        Volume = c.volume;
        const uint32_t before_left = Pixel(panel, 56, 63), before_right = Pixel(panel, 213, 63);
        const uint32_t above = Pixel(panel, 100, 62);
        DrawVolumeLine(panel);
        EXPECT_EQ(Volume_Bar_Length, c.length) << c.volume;
        for (int x = 57; x <= 212; ++x)
            ASSERT_EQ(Pixel(panel, x, 63), x < 57 + c.length ? kGreen : kBlack) << "volume " << c.volume << " x " << x;
        EXPECT_EQ(Pixel(panel, 56, 63), before_left);
        EXPECT_EQ(Pixel(panel, 213, 63), before_right);  // the end point of a line is not drawn
        EXPECT_EQ(Pixel(panel, 100, 62), above);
    }
}

TEST_F(PositionBar, HoldingVolumeIncreaseRepeatsAndTheLineGoesAfterTheRelease) {
    OpenFile();
    ASSERT_EQ(Volume, 900);
    Press(at::VolumeUp);
    EXPECT_EQ(Volume, 962);
    EXPECT_THAT(Sent(), ElementsAre("setaudio mcidrv left volume to 962 ", "setaudio mcidrv right volume to 962 "));
    Mark();
    plat::run_for(250);
    EXPECT_EQ(Volume, 999);
    // The repeats go straight to the device, without the blank at the end.
    EXPECT_THAT(Sent(), ElementsAre("setaudio mcidrv left volume to 999", "setaudio mcidrv right volume to 999"));
    Mark();
    plat::run_for(250);
    EXPECT_EQ(Volume, 999);
    EXPECT_THAT(Sent(), ElementsAre("setaudio mcidrv left volume to 999", "setaudio mcidrv right volume to 999"));
    EXPECT_EQ(Pixel(panel, 100, 63), 0x21FF00u);  // beside the knob, which is drawn over the line
    plat::run_for(100);
    Release({500 - 50, 150});  // outside the panel: only the up face is drawn
    Mark();
    plat::run_for(1399);
    EXPECT_EQ(Pixel(panel, 100, 63), 0x21FF00u);  // beside the knob, which is drawn over the line
    EXPECT_THAT(Sent(), IsEmpty());
    plat::run_for(1);  // 1.5 s after the last step
    for (int x = 62; x <= 212; ++x) ASSERT_EQ(Pixel(panel, x, 63), 0u) << x;  // right of the knob
    EXPECT_EQ(Volume, 999);
    EXPECT_EQ(Volume_Ticks, 0);
}

TEST_F(PositionBar, AVolumeKeyStepsOnceAndTheLineGoesLater) {
    OpenFile();
    Type('-');
    EXPECT_EQ(Volume, 838);
    plat::run_for(1499);
    EXPECT_EQ(Volume, 838);
    EXPECT_EQ(Pixel(panel, 100, 63), 0x21FF00u);  // beside the knob, which is drawn over the line
    plat::run_for(1);
    EXPECT_EQ(Pixel(panel, 100, 63), 0u);
    EXPECT_THAT(Sent(), ElementsAre("setaudio mcidrv left volume to 838 ", "setaudio mcidrv right volume to 838 "));
}

}  // namespace
}  // namespace vtest
