// Selection by number and by a click on the picture, and the track jump of a disc without
// playback control.
#include <gtest/gtest.h>

#include <cstring>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"
#include "platform/core/messages.h"
#include "tests/pbc/pbc_fixture.h"

using namespace win;

namespace pbctest {
namespace {

// Checks how a typed number or a click on the picture becomes a selection, and how a typed number
// becomes a track jump without playback control. Digits take effect when the number-key timer runs
// out; clicks are scaled from the window to the source picture and compared with the list's areas.
// Results are read from the MCI commands, the trace text and the player's globals. Click tests on
// menus enter the menu first and then swap in a window of known size, since the click handler
// works on the global video window.
const std::string kPlay = "play mcidrv notify ";

class SelectionTest : public PbcTest {
protected:
    // A menu of `count` selections from `base`, selection i leading to a list at 0x40 + 4 i
    // that plays track 2 + i % 5.
    void OpenMenu(int count, std::uint8_t base, std::vector<Area> areas = {}, std::uint16_t def = 0xFFFF) {
        Select menu;
        menu.base = base;
        menu.def = def;
        menu.areas = std::move(areas);
        PsdLists lists;
        for (int i = 0; i < count; ++i) {
            // Four units are 32 bytes, enough for a play list of one item (16 bytes). Selection 11
            // lies at 0x40 + 44 = 0x6C.
            const auto offset = static_cast<std::uint16_t>(0x40 + 4 * i);
            menu.offsets.push_back(offset);
            lists[offset] = Bytes(Play{{static_cast<std::uint16_t>(kTrack2 + i % 5)}});
        }
        lists[0] = Bytes(menu);
        // Present in each menu's disc, but reached only when the caller passes 0x30 as the
        // default.
        lists[0x30] = Bytes(Play{{kTrack6}});  // the default list
        OpenDisc(lists);
        EnterFirstList();
        TakeAll();
    }
    // A plain window whose picture area has exactly this size stands in for the video window.
    void VideoWindowOfSize(int w, int h) {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "picture";
        RegisterClass(&wc);
        // The player's own video window is removed before the global takes the new one, so that
        // only one exists.
        if (hWND_video) DestroyWindow(hWND_video);
        hWND_video = CreateWindow("picture", "", WS_POPUP, 0, 0, w, h, 0, 0, 0, nullptr);
    }
    void Click(int x, int y) {
        ProcessVideoWindowMouseInput(hWND_video, static_cast<int16_t>(x), static_cast<int16_t>(y));
        plat::run_pending();
    }
};

TEST_F(SelectionTest, TypedNumbersOnAMenuOfTwelveFromOne) {
    struct Case {
        const char* typed;
        int entry;  // -1: out of range
    };
    OpenMenu(12, 1);
    // The base is 1, so 12 is entry 11, the last, and 13 is out of range. 257 selects the same
    // entry as 1, its value modulo 256. Leading zeros do not count, however many, and a number too
    // large for an integer must be refused, not wrapped into range.
    for (const Case c : {Case{"12", 11}, Case{"13", -1}, Case{"0", -1}, Case{"257", 0}, Case{"1", 0},
                         Case{"00000000000000000000012", 11}, Case{"99999999999999999999", -1}}) {
        SCOPED_TRACE(c.typed);
        // Back to the menu, since a valid number in the case before has left it.
        AccessPSD(panel, PSD_FIRST, 0);
        TakeAll();
        clear_trace();
        TypeNumber(c.typed);
        if (c.entry < 0) {
            EXPECT_TRUE(TakeActions().empty());
            EXPECT_NE(trace().find("  TimerProcNumber - <numkey out of range>\n<<<< timer out\n"), std::string::npos);
            // A refused number leaves the player on the menu, which is at offset 0.
            EXPECT_EQ(PSD_Offset, 0);
        } else {
            // Entry 11 gives 1 + 11 % 5 = 2, so AVSEQ02; its offset 0x6C appears in the trace as
            // decimal 108.
            const std::string file = "MPEGAV\\AVSEQ0" + std::to_string(1 + c.entry % 5) + ".DAT";
            EXPECT_EQ(TakeActions(), (std::vector<std::string>{"stop mcidrv ", Load(file), kPlay}));
            EXPECT_EQ(PSD_Offset, 0x40 + 4 * c.entry);
            char line[64];
            std::snprintf(line, sizeof line, "numkey= %d ==> GetItemNum= %u \n", c.entry, 0x40 + 4 * c.entry);
            EXPECT_NE(trace().find(line), std::string::npos) << trace();
        }
        // The digits are dropped whether the number was accepted or not; otherwise they would
        // stand before the next number typed.
        EXPECT_STREQ(Number_Keys, "");
        EXPECT_EQ(Number_Key_Count, 0);
    }
}

TEST_F(SelectionTest, ASelectionStopsAWaitAndTheCDAudioItem) {
    Select menu;
    menu.play_item = kAudioTrack7;
    menu.loop = 0;
    menu.offsets = {0x10};
    // The menu's item is CD audio and the selection an MPEG track, so the audio device must be
    // stopped and closed before the other is loaded.
    OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kTrack3}})}});
    EnterFirstList();
    TakeAll();
    TypeNumber("1");
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{"stop cdda ", "close cdda ", Load("MPEGAV\\AVSEQ02.DAT"), kPlay}));
    EXPECT_EQ(CDDA_Opened, 0);

    // A selection made while the menu waits between loops kills that wait.
    AccessPSD(panel, PSD_FIRST, 0);
    // The end of the menu's item starts the wait. If the selection left its timer alive, the 10
    // seconds below would bring the menu's item back.
    Notify(1);
    TakeAll();
    TypeNumber("1");
    TakeAll();
    RunFor(10000);
    EXPECT_TRUE(TakeActions().empty());
}

TEST_F(SelectionTest, DigitsOnAPlayListAreDropped) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    TakeAll();
    clear_trace();
    // The digit buffer and the timer are set by hand, which tests the timer procedure without
    // AddNumberKey. A delay of 0 makes the timer due at once.
    std::strcpy(Number_Keys, "3");
    Number_Key_Count = 1;
    SetTimer(panel, 11, 0, TimerProcNumber);
    plat::run_pending();
    EXPECT_TRUE(TakeActions().empty());
    EXPECT_EQ(trace(), "\n>>>> timer in\nDo nothing!!!!!(Not Selection List or Offset is 0xFFFD)\n");
    EXPECT_STREQ(Number_Keys, "");
}

TEST_F(SelectionTest, TheMappingOfAClickToTheSourcePicture) {
    // The first four areas are previous, next, return and default, left empty here; the selections
    // follow.
    OpenMenu(2, 1, {{}, {}, {}, {}, {0, 0, 127, 127}, {128, 0, 255, 127}});
    VideoWindowOfSize(704, 480);
    clear_trace();
    // The window is twice the source size, so the click maps to (176,120). Area coordinates run
    // from 0 to 255: the lower border 127 becomes 127 * 240 / 255 = 119, so the point lies one
    // line below both selections.
    Click(352, 240);
    EXPECT_NE(trace().find("\nmouse input(352,240)\nwindow size(704,480)\nsource size(352,240)\n"
                           "relative position(176,120)\nShow Rectangle OK!\nbutton action =>[-1]\n"
                           "Button Select =>[-1/2]\n[act = -1] : nothing selected!!"),
              std::string::npos)
        << trace();
}

TEST_F(SelectionTest, ClicksOnTheAreasBordersIncluded) {
    // Selection 1 covers x 0..175, y 0..119 of the 352 x 240 source; selection 2 x 176..352;
    // the default area x 276..352, y 188..240.
    struct Case {
        int x, y;
        const char* what;
        std::vector<std::string> expect;
    };
    // Clicks are halved: (350,238) becomes (175,119), the last point of selection 1, and (352,238)
    // becomes (176,119), the first column of selection 2. (600,400) becomes (300,200), inside the
    // default area, which leads to track 6.
    const std::vector<Case> cases = {
        {350, 238, "on the lower right border of selection 1", {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},
        {352, 238, "on the left border of selection 2", {"stop mcidrv ", Load("MPEGAV\\AVSEQ02.DAT"), kPlay}},
        {0, 0, "on the upper left corner", {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},
        {600, 400, "on the default area", {"stop mcidrv ", Load("MPEGAV\\AVSEQ05.DAT"), kPlay}},
        {350, 242, "just below selection 1", {}},
        {10, 400, "outside every area", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMenu(2, 1, {{}, {}, {}, {200, 200, 255, 255}, {0, 0, 127, 127}, {128, 0, 255, 127}}, 0x30);
        VideoWindowOfSize(704, 480);
        clear_trace();
        Click(c.x, c.y);
        EXPECT_EQ(TakeActions(), c.expect);
        // A click must not leave digits behind that the next typed number would be joined to.
        EXPECT_EQ(Number_Key_Count, 0);
    }
}

TEST_F(SelectionTest, ClicksOnAPictureBetweenBarsFindTheirAreas) {
    // Full screen on 1024 x 768: the 352 x 240 picture keeps its shape, 1024 x 698 from y 35,
    // with black bars above and below it.
    struct Case {
        int x, y;
        const char* what;
        std::vector<std::string> expect;
    };
    const std::vector<Case> cases = {
        {0, 35, "the picture's upper left corner", {"stop mcidrv ", Load("MPEGAV\\AVSEQ01.DAT"), kPlay}},
        {1000, 40, "near its upper right corner", {"stop mcidrv ", Load("MPEGAV\\AVSEQ02.DAT"), kPlay}},
        {1020, 730, "near its lower right corner", {"stop mcidrv ", Load("MPEGAV\\AVSEQ05.DAT"), kPlay}},
        {600, 760, "the bar below", {}},
        {10, 20, "the bar above", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMenu(2, 1, {{}, {}, {}, {200, 200, 255, 255}, {0, 0, 127, 127}, {128, 0, 255, 127}}, 0x30);
        VideoWindowOfSize(1024, 768);
        clear_trace();
        Click(c.x, c.y);
        EXPECT_EQ(TakeActions(), c.expect);
    }
}

TEST_F(SelectionTest, NoPictureAreaOrNoSourceSizeSelectsNothing) {
    struct Case {
        int w, h, source_w, source_h;
    };
    for (const Case c : {Case{0, 480, 352, 240}, Case{704, 0, 352, 240}, Case{704, 480, 0, 240}, Case{704, 480, 352, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " source " << c.source_w << "x" << c.source_h);
        // Previous and the selection both cover the whole picture, so a click that was mapped at
        // all would hit one. Previous has no list behind it and would send nothing, so the trace
        // is checked as well.
        OpenMenu(1, 1, {{0, 0, 255, 255}, {}, {}, {}, {0, 0, 255, 255}});
        VideoWindowOfSize(c.w, c.h);
        // Set after the menu is entered, so that the entry cannot replace the values.
        Source_Width = static_cast<int16_t>(c.source_w);
        Source_Height = static_cast<int16_t>(c.source_h);
        clear_trace();
        Click(0, 0);
        EXPECT_TRUE(TakeActions().empty());
        EXPECT_NE(trace().find("[act = -1] : nothing selected!!"), std::string::npos);
    }
}

TEST_F(SelectionTest, AListWithoutAreasIgnoresClicks) {
    // All-zero areas (none on the disc, or cleared as invalid) are no areas at all.
    OpenMenu(2, 1);
    VideoWindowOfSize(704, 480);
    // (0,0) is the one point that an area of four zeros would contain if it were taken as a
    // rectangle.
    Click(0, 0);
    EXPECT_TRUE(TakeActions().empty());
}

TEST_F(SelectionTest, ASpecialAreaRunsItsNavigationCommand) {
    Select menu;
    menu.prev = 0x10;
    menu.next = 0x20;
    menu.ret = 0x30;
    menu.def = 0x38;
    menu.offsets = {0x10};
    menu.areas = {{0, 0, 60, 60}, {64, 0, 124, 60}, {128, 0, 188, 60}, {192, 0, 255, 60}, {0, 128, 255, 255}};
    PsdLists lists = {{0, Bytes(menu)},
                      {0x10, Bytes(Play{{kTrack2}})},
                      {0x20, Bytes(Play{{kTrack3}})},
                      {0x30, Bytes(Play{{kTrack4}})},
                      {0x38, Bytes(Play{{kTrack5}})}};
    struct Case {
        int x;
        int k;
        const char* file;
    };
    // Halved, the clicks fall at x 5, 100, 200 and 300, one in each special area. The number k in
    // the trace also tells Previous from the selection, as both lead to 0x10.
    for (const Case c : {Case{10, 0, "AVSEQ01"}, Case{200, 1, "AVSEQ02"}, Case{400, 2, "AVSEQ03"}, Case{600, 3, "AVSEQ04"}}) {
        SCOPED_TRACE(c.k);
        OpenDisc(lists);
        EnterFirstList();
        TakeAll();
        VideoWindowOfSize(704, 480);
        clear_trace();
        Click(c.x, 10);
        EXPECT_EQ(TakeActions(), (std::vector<std::string>{"stop mcidrv ", Load(std::string("MPEGAV\\") + c.file + ".DAT"), kPlay}));
        EXPECT_NE(trace().find("button action =>[" + std::to_string(c.k) + "]\n"), std::string::npos);
    }
}

TEST_F(SelectionTest, AClickOffAMenuBringsUpTheOtherWindow) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    clear_trace();
    // Marks the panel as the active window, so that the change to 0 shows the click moved activity
    // to the video window.
    Panel_Active = 1;
    Click(10, 10);
    EXPECT_NE(trace().find("\n(Not Selection List or Offset is 0xFFFD) Do nothing!!!!!\nActive VIDEO window and bring to top\n"),
              std::string::npos)
        << trace();
    EXPECT_EQ(Panel_Active, 0);
}

TEST_F(SelectionTest, ATypedTrackOnADiscWithoutPlaybackControl) {
    // No disc is mounted here; these globals alone stand for an open disc of five tracks without
    // playback control.
    PBC_Active = 0;
    Disc_Opened = 1;
    Force_VCD1 = 1;
    Last_Track = 5;
    struct Case {
        const char* typed;
        bool jumps;
    };
    // 5 is the last track, so 6 is refused, while 0 passes. 4294967299 is 2^32 + 3 and would
    // become track 3 if it wrapped at 32 bits. The seek carries the digits as typed, 05 included,
    // and the time format goes back to ms after it.
    for (const Case c : {Case{"3", true}, Case{"05", true}, Case{"0", true}, Case{"6", false}, Case{"4294967299", false}}) {
        SCOPED_TRACE(c.typed);
        TypeNumber(c.typed);
        if (c.jumps)
            EXPECT_EQ(TakeAll(), (std::vector<std::string>{"set mcidrv time format tmsf ",
                                                           std::string("seek mcidrv to ") + c.typed + " ",
                                                           "set mcidrv time format ms "}));
        else
            EXPECT_TRUE(TakeAll().empty());
    }
    // With nothing open a digit sends nothing (and brings up no error box).
    Disc_Opened = 0;
    PBC_Active = -1;
    TypeNumber("0");
    // Track 0 passed the range check above, so only the closed state can hold the command back
    // here.
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_TRUE(plat::headless::boxes().empty());
}

}  // namespace
}  // namespace pbctest
