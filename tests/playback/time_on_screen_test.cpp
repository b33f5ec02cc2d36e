// The time on screen: its text from the device (the time format put back), the hint over the
// position bar refreshed while the pointer rests there, and the line over the picture for key O
// and after a seek, gone after its time and never in the picture's pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "state/state.h"
#include "disc/psd.h"
#include "panel/panel.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "platform/host.h"
#include "platform/overlay.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class TimeOnScreen : public PanelTest {
protected:
    // A file at 1:05 of 3:20, the device in the sectors format.
    void PlayingFile() {
        OpenFile(200000);
        mci->on("status mcidrv time format ", "sectors");
        mci->on("status mcidrv position ", "65000");
        mci->on("status mcidrv length ", "200000");
        Is_Playing = 1;
    }
    std::string Text() {
        char text[96] = "unchanged";
        return ReadTimeText(panel, text, sizeof text) ? std::string(text) : std::string("(none)");
    }
    bool YellowIn(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if ((Pixel(panel, x, y) & 0xFFFFFF) == 0xFFFF00) return true;
        return false;
    }
};

TEST_F(TimeOnScreen, TheTextSaysElapsedOverTotal) {
    struct Case {
        const char* what;
        int kind;  // 0 file, 1 whole disc, 2 play list, 3 selection list
        const char* position;
        const char* length;
        const char* expected;
    };
    const Case cases[] = {
        {"a file", 0, "65000", "200000", "01:05 / 03:20"},
        {"the start", 0, "0", "0", "00:00 / 00:00"},
        {"over an hour", 0, "3599999", "7200000", "59:59 / 120:00"},
        {"a whole disc counts within the track", 1, "03:01:05:00", "200000", "track 3  01:05 / 03:20"},
        // The list by its offset (no list table here to give its id), and the item's time.
        {"a play list", 2, "12000", "30000", "L0010  00:12 / 00:30"},
        {"a selection list", 3, "12000", "30000", "L0010  00:12 / 00:30"},
    };
    for (const Case& c : cases) {
        File_Loaded = c.kind == 0 || c.kind >= 2;
        Disc_Opened = c.kind == 1;
        PBC_Active = c.kind >= 2 ? 1 : 0;
        PSD.type = c.kind == 3 ? 0x18 : 0x10;
        PSD_Offset = 0x10;
        mci->on("status mcidrv time format ", "sectors");
        mci->on("status mcidrv current track ", "3");
        mci->on("status mcidrv position ", c.position);
        mci->on("status mcidrv length ", c.length);
        Mark();
        EXPECT_EQ(Text(), c.expected) << c.what;
        // Whatever was asked, the device is left in the format it had.
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent().back(), "set mcidrv time format sectors ") << c.what;
    }
    File_Loaded = Disc_Opened = 0;
    Mark();
    EXPECT_EQ(Text(), "(none)");
    EXPECT_TRUE(Sent().empty()) << "nothing open, nothing asked";
}

TEST_F(TimeOnScreen, TheFileCaseAsksTheseCommands) {
    PlayingFile();
    Mark();
    Text();
    EXPECT_THAT(Sent(), ElementsAre("status mcidrv time format ", "set mcidrv time format ms ",
                                    "status mcidrv position ", "status mcidrv length ",
                                    "set mcidrv time format sectors "));
}

TEST_F(TimeOnScreen, TheHintOverTheBarShowsAndIsRefreshedWhileThePointerStays) {
    PlayingFile();
    plat::headless::set_cursor_pos(50 + 120, 50 + 63);  // on the bar, away from the knob
    plat::run_for(1000);
    EXPECT_FALSE(YellowIn(57, 44, 140, 57)) << "one tick is not yet resting";
    plat::run_for(1000);
    EXPECT_TRUE(YellowIn(57, 44, 140, 57)) << "resting: the time hint is up";
    Mark();
    plat::run_for(1000);
    EXPECT_THAT(Sent(), Contains("status mcidrv position ")) << "read afresh while it stays";
    EXPECT_TRUE(YellowIn(57, 44, 140, 57));
    plat::headless::set_cursor_pos(50 + 100, 50 + 95);  // off the bar
    plat::run_for(1000);
    plat::run_pending();
    EXPECT_FALSE(YellowIn(57, 44, 140, 57)) << "gone once the pointer leaves";
}

TEST_F(TimeOnScreen, KeyOShowsTheLineOverThePictureForTwoSeconds) {
    PlayingFile();
    HWND video = MakeVideoWindow();
    std::vector<std::uint32_t> before, after;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::read_client_pixels(video, before, w, h));
    Type('o');
    EXPECT_EQ(plat::overlay_line(video), "01:05 / 03:20");
    ASSERT_TRUE(plat::read_client_pixels(video, after, w, h));
    EXPECT_EQ(before, after) << "the picture (what a capture reads) never holds the line";
    const plat::Framebuffer* shown = plat::headless::presented(video);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->pixels, after) << "the screen shows it over the picture";
    plat::run_for(1900);
    EXPECT_EQ(plat::overlay_line(video), "01:05 / 03:20");
    plat::run_for(200);
    EXPECT_EQ(plat::overlay_line(video), "");
}

TEST_F(TimeOnScreen, ASeekShowsTheLineBrieflyWhereAScreenShowsIt) {
    PlayingFile();
    HWND video = MakeVideoWindow();
    // Nobody sees it: a seek asks nothing more of the device than it did.
    Mark();
    Type('f');
    EXPECT_THAT(Sent(), Not(Contains("status mcidrv time format ")));
    EXPECT_EQ(plat::overlay_line(video), "");

    plat::headless::show_overlays(true);
    for (char key : {'f', 'b'}) {
        Type(key);
        EXPECT_EQ(plat::overlay_line(video), "01:05 / 03:20") << key;
        plat::run_for(1600);
        EXPECT_EQ(plat::overlay_line(video), "") << key;
    }
}

}  // namespace
}  // namespace vtest
