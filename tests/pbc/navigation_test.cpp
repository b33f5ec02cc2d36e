// Return, Previous, Next and Default, from the commands and from the panel's buttons under
// playback control, and the panel procedure's own messages.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "panel/panel.h"
#include "pbc/pbc.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/pbc/pbc_fixture.h"

using namespace win;

namespace pbctest {
namespace {

// Exercises the navigation commands, called directly or reached by clicks on the panel, and checks
// them by the MCI commands they send. A test builds its lists, opens them as a disc and enters the
// first list. Mostly it then drains the command log, so that what is read afterwards belongs to
// the action under test. The lists mostly play different tracks, so the file loaded next shows
// which link was followed: track n is AVSEQ(n-1). The player's globals are shared state that the
// fixture resets around each test.
const std::string kPlay = "play mcidrv notify ";

class NavigationTest : public PbcTest {
protected:
    // A point of the panel on the button (any point its hit test gives).
    static POINT ButtonPoint(int16_t id) {
        // The ranges are those of the 442 x 100 panel that SetUp creates. The scan goes row by
        // row, so the point returned lies on the button's topmost row. When no point matches, the
        // failure is recorded but the test goes on with a click at (0,0).
        for (int16_t y = 0; y < 100; ++y)
            for (int16_t x = 0; x < 442; ++x)
                if (HitTestButton(x, y) == id) return POINT{x, y};
        ADD_FAILURE() << "no point on button " << id;
        return POINT{};
    }
    void PressButton(int16_t id, bool ctrl = false) {
        const POINT p = ButtonPoint(id);
        plat::headless::click(panel, p.x, p.y, false, ctrl);
        plat::run_pending();
    }
};

TEST_F(NavigationTest, NextOnTheSecondOfFiveItemsStartsTheThirdAtOnce) {
    // After the items come previous, next and return (0xFFFF is no list), the play time 0 and the
    // wait of 10 seconds between items.
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3, kTrack4, kTrack5, kTrack6}, 0xFFFF, 0xFFFF, 0xFFFF, 0, 10})}});
    RunSteps({
        {"first item", [this] { EnterFirstList(); }, {Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},
        {"it ends", [this] { Notify(1); }, {}},
        {"10 s: the second item", [this] { RunFor(10000); }, {Load("MPEGAV\\AVSEQ02.DAT"), kPlay}},
        {"Next", [this] { CommandNextPBC(panel); }, {"stop mcidrv ", Load("MPEGAV\\AVSEQ03.DAT"), kPlay}},
        {"no wait runs", [this] { RunFor(30000); }, {}},
        {"Next during the wait after the third starts the fourth",
         [this] {
             Notify(1);
             // Three seconds is less than the wait of ten, so Next arrives while the timer still
             // runs. Nothing is playing then, which is why no stop precedes the load.
             RunFor(3000);
             CommandNextPBC(panel);
         },
         {Load("MPEGAV\\AVSEQ04.DAT"), kPlay}},
    });
}

TEST_F(NavigationTest, NextOnTheLastItemWithoutANextListStopsPlayback) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    TakeAll();
    // The only item is also the last and the next link is 0xFFFF, so there is nowhere to go: the
    // play is stopped and the item count and index fall back to 0.
    CommandNextPBC(panel);
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{"stop mcidrv "}));
    EXPECT_EQ(PL_item_count, 0);
    EXPECT_EQ(PL_item_index, 0);
    EXPECT_EQ(Is_Playing, 0);
}

TEST_F(NavigationTest, PreviousOnTheFirstItemEntersThePreviousList) {
    // List 0 leads on to 0x10, and 0x10 leads back to 0. With no wait set, each notice of an
    // item's end moves on at once. The last Previous meets the 0xFFFF of list 0 and must not even
    // stop the item.
    OpenDisc({{0, Bytes(Play{{kTrack5}, 0xFFFF, 0x10})}, {0x10, Bytes(Play{{kTrack2, kTrack3, kTrack4}, 0})}});
    RunSteps({
        {"first list", [this] { EnterFirstList(); }, {Load("MPEGAV\\AVSEQ04.DAT"), kPlay}},
        {"its item ends: the list of three", [this] { Notify(1); }, {Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},
        {"second item", [this] { Notify(1); }, {Load("MPEGAV\\AVSEQ02.DAT"), kPlay}},
        {"Previous: the item before", [this] { CommandPreviousPBC(panel); },
         {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},
        {"Previous on the first item: the previous list", [this] { CommandPreviousPBC(panel); },
         {"stop mcidrv ", Load("MPEGAV\\AVSEQ04.DAT"), kPlay}},
        {"no previous list: nothing", [this] { CommandPreviousPBC(panel); }, {}},
    });
}

TEST_F(NavigationTest, ReturnWithoutAReturnListLeavesTheWaitRunning) {
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3}, 0xFFFF, 0xFFFF, 0xFFFF, 0, 10})}});
    RunSteps({
        {"first item", [this] { EnterFirstList(); }, {Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},
        {"it ends", [this] { Notify(1); }, {}},
        {"Return does nothing", [this] {
             // The two halves of 5 s add up to the wait of 10 s. Had Return killed or restarted
             // the timer, the second item would not start within the second half.
             RunFor(5000);
             CommandReturn(panel);
         }, {}},
        {"the wait goes on", [this] { RunFor(5000); }, {Load("MPEGAV\\AVSEQ02.DAT"), kPlay}},
    });
}

TEST_F(NavigationTest, ReturnStopsTheCDAudioItemAndEntersTheReturnList) {
    Select menu;
    menu.offsets = {0x10};
    // Typing 1 leads from the menu to the CD audio list, whose return link 0 leads back to the
    // menu and its segment item.
    OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kAudioTrack7}, 0xFFFF, 0xFFFF, 0})}});
    EnterFirstList();
    TypeNumber("1");
    TakeAll();
    // A count other than 0 is planted so that the check below can see it being reset when the menu
    // is entered afresh.
    SL_loop_count = 2;
    CommandReturn(panel);
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{"stop cdda ", "close cdda ", Load("SEGMENT\\ITEM0001.DAT"), kPlay}));
    EXPECT_EQ(SL_loop_count, 0);
}

TEST_F(NavigationTest, DefaultOnAPlayListDoesNothing) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    TakeAll();
    CommandDefault(panel);
    // A play list has no default link. All commands are compared here, so not even a status query
    // may be sent.
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(NavigationTest, TheMultiDefaultFollowsTheEntryPointBeingPlayed) {
    // Track 2 has entry points at 1000, 2000 and 3000.
    struct Case {
        const char* position;
        std::uint16_t def;
        std::vector<std::string> expect;
        int entry;
    };
    // The entry is the last one whose start is not beyond the position: 2500 lies between 2000 and
    // 3000, which gives index 1, the selection at 0x20 and so track 3 in AVSEQ02. A position equal
    // to a start counts as inside that entry, and 500 lies before the first, giving -1 and only a
    // stop. 9000 is also past the entry at 5000, but that one belongs to track 3, so the index
    // stays 2.
    const std::vector<Case> cases = {
        {"2500", 0xFFFE, {"stop mcidrv ", Load("MPEGAV\\AVSEQ02.DAT"), kPlay}, 1},
        {"2000", 0xFFFD, {"stop mcidrv ", Load("MPEGAV\\AVSEQ02.DAT"), kPlay}, 1},
        {"1500", 0xFFFE, {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), kPlay}, 0},
        {"500", 0xFFFD, {"stop mcidrv "}, -1},
        // The third entry has no selection: the menu is entered again.
        {"9000", 0xFFFE, {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), "play mcidrv from 1000 notify "}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Select menu;
        menu.play_item = kEntry1;
        menu.def = c.def;
        menu.offsets = {0x10, 0x20};
        OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kTrack2}})}, {0x20, Bytes(Play{{kTrack3}})}});
        EnterFirstList();
        TakeAll();
        mci.on("status mcidrv position ", c.position);
        // Cleared just before the command, so that the search below cannot find a line left by the
        // opening.
        clear_trace();
        CommandDefault(panel);
        EXPECT_EQ(TakeActions(), c.expect);
        EXPECT_EQ(Current_Entry, c.entry);
        if (c.entry >= 0) {
            EXPECT_NE(trace().find("Current_Entry= " + std::to_string(c.entry) + " \n"), std::string::npos);
        }
    }
}

TEST_F(NavigationTest, TheCommandsNeedAnOpenDisc) {
    // All three links lead to a real list, so only the flags cleared below can keep the commands
    // from acting.
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3}, 0x10, 0x10, 0x10})}, {0x10, Bytes(Play{{kTrack4}})}});
    EnterFirstList();
    TakeAll();
    PBC_Active = 0;
    File_Loaded = Disc_Opened = CDDA_Opened = 0;
    for (auto command : {CommandReturn, CommandPreviousPBC, CommandNextPBC, CommandDefault}) command(panel);
    EXPECT_TRUE(TakeAll().empty());
}

TEST_F(NavigationTest, TheTransportButtonsTakeTheirPlaybackControlMeaning) {
    // Previous, next, return and default each lead to a list with its own track. Digit 1 shares
    // the list at 0x10 with Previous.
    Select menu;
    menu.prev = 0x10;
    menu.next = 0x20;
    menu.ret = 0x30;
    menu.def = 0x38;
    menu.offsets = {0x10};
    const PsdLists lists = {{0, Bytes(menu)},
                            {0x10, Bytes(Play{{kTrack2}})},
                            {0x20, Bytes(Play{{kTrack3}})},
                            {0x30, Bytes(Play{{kTrack4}})},
                            {0x38, Bytes(Play{{kTrack5}})}};
    struct Case {
        int16_t button;
        std::vector<std::string> expect;
    };
    const std::vector<Case> cases = {
        {6, {"stop mcidrv ", Load("MPEGAV\\AVSEQ03.DAT"), kPlay}},   // Restart: Return
        {15, {"stop mcidrv ", Load("MPEGAV\\AVSEQ04.DAT"), kPlay}},  // Play: Default
        {19, {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},  // Previous
        {20, {"stop mcidrv ", Load("MPEGAV\\AVSEQ02.DAT"), kPlay}},  // Next
        {25, {}},                                                    // Digit 4: out of range
        {22, {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},  // Digit 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The disc is opened anew for each button, because most of the buttons leave the menu.
        OpenDisc(lists);
        EnterFirstList();
        TakeAll();
        PressButton(c.button);
        // A digit takes effect only when the number-key timer runs out, so the commands are read
        // after that time.
        RunFor(1500);
        EXPECT_EQ(TakeActions(), c.expect);
    }
}

TEST_F(NavigationTest, PlayResumesWhilePausedAndStopPauses) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    TakeAll();
    PressButton(14);
    // The action filter lets no pause command through, so the empty list shows only that nothing
    // was stopped or closed. The flag below shows the pause itself.
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{}));
    EXPECT_EQ(Is_Paused, 1);
    PressButton(15);
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{"resume mcidrv notify "}));
    EXPECT_EQ(Is_Playing, 1);
}

TEST_F(NavigationTest, TheEndOfThePanelStopsAndClosesButKeepsThePicture) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    TakeAll();
    // The handle is copied first, so the check below does not depend on what the closing does to
    // the global.
    const HWND video = hWND_video;
    DestroyWindow(panel);
    // The panel's own stop, then the one of CloseDriver (the file is still loaded for it).
    EXPECT_EQ(TakeAll(), (std::vector<std::string>{"stop mcidrv ", "stop mcidrv ", "close mcidrv "}));
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(PSD_File, 0);
    EXPECT_TRUE(IsWindow(video));
    EXPECT_FALSE(plat::run_for(10));  // WM_QUIT
}

TEST_F(NavigationTest, ThePanelIsDraggedByItsBackgroundWithTheButtonHeld) {
    RECT before;
    GetWindowRect(panel, &before);
    // The press and the move are 20 pixels apart in both directions, and the window must shift by
    // the same amount without changing its width.
    plat::headless::mouse(panel, plat::MouseKind::left_down, 60, 5);
    plat::headless::mouse(panel, plat::MouseKind::move, 80, 25);
    plat::run_pending();
    RECT after;
    GetWindowRect(panel, &after);
    EXPECT_EQ(after.left - before.left, 20);
    EXPECT_EQ(after.top - before.top, 20);
    EXPECT_EQ(after.right - after.left, 442);
    plat::headless::mouse(panel, plat::MouseKind::left_up, 80, 25);
    plat::run_pending();
}

}  // namespace
}  // namespace pbctest
