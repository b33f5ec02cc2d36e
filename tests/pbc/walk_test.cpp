// The walk through the lists: entering lists, starting play items on mcidrv and cdda, the end
// of each item, waits, loops, time-outs and auto-pause points.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"
#include "tests/pbc/pbc_fixture.h"

using namespace win;

namespace pbctest {
namespace {

// The trailing space belongs to the command. The tests compare whole strings, so a command built
// without it would not match.
const std::string kPlay = "play mcidrv notify ";
// Track numbers run one ahead of the file numbers: play item 2 is AVSEQ01.DAT, and play item 5 is
// AVSEQ04.DAT.
const std::string kTrack2File = "MPEGAV\\AVSEQ01.DAT", kTrack3File = "MPEGAV\\AVSEQ02.DAT",
                  kTrack4File = "MPEGAV\\AVSEQ03.DAT", kTrack5File = "MPEGAV\\AVSEQ04.DAT",
                  kSegment1File = "SEGMENT\\ITEM0001.DAT";

// The helpers return closures instead of acting, because a RunSteps table is built in full before
// its first row runs. Calling Notify or RunFor directly in a row would fire it while the table is
// still being put together. The closures hold the fixture's this pointer, so they must not outlive
// the test.
class WalkTest : public PbcTest {
protected:
    // Codes used here: 1 is a successful end and moves the walk on, 2 is superseded, 4 aborted, 8
    // failure, and 16 is traced as the auto-pause notice.
    std::function<void()> notify(WPARAM code) {
        return [this, code] { Notify(code); };
    }
    // The time is in milliseconds and is captured by value, so the step keeps its own copy after
    // this call has returned.
    std::function<void()> wait(std::uint32_t ms) {
        return [this, ms] { RunFor(ms); };
    }
    std::function<void()> enter() {
        return [this] { EnterFirstList(); };
    }
};

// The order of commands is part of the check: the source size is asked before the window is handed
// over, since the window's client area takes its width from it, and the time format is set before
// the play command.
TEST_F(WalkTest, TheFirstItemStartsWithItsWholeSequenceOfCommands) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    // The expected text reads hWND_video after EnterFirstList has returned; built any earlier, it
    // would hold the handle from before the window was made.
    EXPECT_EQ(TakeAll(), (std::vector<std::string>{
                             "load mcidrv E:\\MPEGAV\\AVSEQ01.DAT ",
                             "where mcidrv source ",
                             "window mcidrv handle " + std::to_string(hWND_video) + " ",
                             "setaudio mcidrv left volume to 900 ",
                             "setaudio mcidrv right volume to 900 ",
                             "setaudio mcidrv source to stereo ",
                             "set mcidrv time format sectors ",
                             "play mcidrv notify ",
                         }));
    // A fatal check, since GetClientRect below has no use without a window.
    ASSERT_NE(hWND_video, 0);
    RECT client;
    GetClientRect(hWND_video, &client);
    EXPECT_EQ(client.right - client.left, 352);
    EXPECT_EQ(Source_Width, 352);
    EXPECT_EQ(Source_Height, 240);
    EXPECT_EQ(File_Loaded, 1);
    EXPECT_EQ(Is_Playing, 1);
    // The end of an item is reported to the panel window, and that notice is what drives the walk
    // onward.
    EXPECT_EQ(mci.last_notify_window(), panel);
    EXPECT_STREQ(Current_File, "E:\\MPEGAV\\AVSEQ01.DAT");

    // With the window there, the next item asks no source size.
    AccessPSD(panel, PSD_OFFSET, 0xFFFF);
    // Offset 0xFFFF enters the same list again, so the item is loaded a second time. The loop
    // looks just for the absence of the size query and leaves the other commands open.
    for (const std::string& c : TakeAll()) EXPECT_NE(c, "where mcidrv source ");
}

// The trace is compared character by character, including blanks and hexadecimal capitals, so a
// change to the trace's wording breaks this test.
TEST_F(WalkTest, TheRecordTraceOfEachListType) {
    Select menu;
    menu.prev = 0x10;
    menu.def = 0x20;
    menu.timeout = 0x20;
    menu.wait = 10;
    menu.loop = 0x83;  // loop count 3, jump timing 1
    menu.offsets = {0x10, 0x20};
    // After its items a Play takes the previous, next and return offsets, then playing time, wait
    // time and auto-pause wait. Here 0x20 is the next list, and 30, 5 and 7 come back in the trace
    // in that order.
    OpenDisc({{0, Bytes(menu)},
              {0x10, Bytes(Play{{kTrack2, kTrack3}, 0xFFFF, 0x20, 0xFFFF, 30, 5, 7})},
              {0x20, EndList()}});
    EnterFirstList();
    // Loop byte 0x83 is split into its low seven bits, loop_count 3, and its top bit, jump_timing
    // 1. The two offsets give item_num 2.
    EXPECT_NE(trace().find("\n--------AccessPSD\nPSD.type= 0X18\nPSD.item_num= 2\nPSD.previous_offset= 0X10\n"
                           "PSD.next_offset= 0XFFFF\nPSD.psd.sl.play_item_no= 1000\nPSD.psd.sl.default_offset= 0X20\n"
                           "PSD.psd.sl.time_out_offset= 0X20\nPSD.psd.sl.item_base= 1\n"
                           "PSD.psd.sl.wait_time_for_time_out= 10\nPSD.psd.sl.loop_count= 3\n"
                           "PSD.psd.sl.jump_timing= 1\n--------\n    pin = 1000 => E:\\SEGMENT\\ITEM0001.DAT\n"),
              std::string::npos)
        << trace();
    clear_trace();
    AccessPSD(panel, PSD_OFFSET, 0x10);
    EXPECT_NE(trace().find("\n--------AccessPSD\nPSD.type= 0X10\nPSD.item_num= 2\nPSD.previous_offset= 0XFFFF\n"
                           "PSD.next_offset= 0X20\nPSD.psd.pl.playing_time= 30\nPSD.psd.pl.play_item_wait_time= 5\n"
                           "PSD.psd.pl.auto_pause_wait_time= 7\n----------\n    pin = 2 => E:\\MPEGAV\\AVSEQ01.DAT\n"),
              std::string::npos)
        << trace();
    TakeAll();
    // Emptying the commands and the trace here keeps the play list's start from being counted
    // against the end list.
    clear_trace();
    // The end list: its type in the trace, nothing starts, the disc stays open.
    AccessPSD(panel, PSD_NEXT, 0);
    EXPECT_NE(trace().find("\n--------AccessPSD\nPSD.type= 0X1F\nPSD.item_num= 2\n"), std::string::npos) << trace();
    EXPECT_TRUE(TakeActions().empty());
    EXPECT_EQ(PSD.type, PSD_END_LIST);
    EXPECT_EQ(PBC_Active, 1);
}

TEST_F(WalkTest, ThreeItemsWithoutWaitPlayBackToBackThenTheNextList) {
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3, kTrack4}, 0xFFFF, 0x10})}, {0x10, Bytes(Play{{kTrack5}})}});
    // Each row gives a name, an action and the commands expected from it. The list is the reduced
    // one: entering the first list also sends window, volume and time format commands, yet just
    // the load and the play are expected.
    RunSteps({
        {"first list", enter(), {Load(kTrack2File), kPlay}},
        {"first ends", notify(1), {Load(kTrack3File), kPlay}},
        {"second ends", notify(1), {Load(kTrack4File), kPlay}},
        {"third ends: next list", notify(1), {Load(kTrack5File), kPlay}},
    });
    EXPECT_NE(trace().find("MCI_NOTIFY_SUCCESSFUL\n  Play List - no wait\n"), std::string::npos);
}

// The wait applies after the last item too, so the next list starts five seconds after the second
// end, not at once.
TEST_F(WalkTest, AWaitOfFiveSecondsBetweenItemsAndBeforeTheNextList) {
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3}, 0xFFFF, 0x10, 0xFFFF, 0, 5})}, {0x10, Bytes(Play{{kTrack5}})}});
    // Each wait is checked from both sides: nothing at 4900 ms, the start at 4900 + 100 = 5000 ms.
    // The closing 20 seconds show that the timer does not fire again once the next list is
    // playing.
    RunSteps({
        {"first list", enter(), {Load(kTrack2File), kPlay}},
        {"first ends", notify(1), {}},
        {"4.9 s later", wait(4900), {}},
        {"5 s later: the next item", wait(100), {Load(kTrack3File), kPlay}},
        {"second ends", notify(1), {}},
        {"4.9 s later", wait(4900), {}},
        {"5 s later: the next list", wait(100), {Load(kTrack5File), kPlay}},
        {"nothing more", wait(20000), {}},
    });
    EXPECT_NE(trace().find("  Play List - wait for timer - 5 sec.\n Timer_VCD20 return 14\n"), std::string::npos);
    // Two timer routines share the wait: this one goes on to the next item of the list, the one
    // below enters the next list.
    EXPECT_NE(trace().find(" TimerProcAccessItem()\n"), std::string::npos);
    EXPECT_NE(trace().find(" TimerProcAccessPSD()\n"), std::string::npos);
}

// Code 255 is not a number of seconds: no timer ends the wait, and the walk stays put until a
// command such as Next arrives.
TEST_F(WalkTest, WaitCode255WaitsForTheViewer) {
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3}, 0xFFFF, 0x10, 0xFFFF, 0, 255})}, {0x10, Bytes(Play{{kTrack5}})}});
    RunSteps({
        {"first list", enter(), {Load(kTrack2File), kPlay}},
        {"first ends", notify(1), {}},
        {"an hour later", wait(3600 * 1000), {}},
        {"Next", [this] { CommandNextPBC(panel); }, {Load(kTrack3File), kPlay}},
    });
    EXPECT_NE(trace().find("  Play List - infinite wait\n"), std::string::npos);
}

// Code 61 stands for 70 seconds, not 61. The first tick, one second in, already shows 69.
TEST_F(WalkTest, WaitCode61CountsSixtyNineDownToZero) {
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3}, 0xFFFF, 0xFFFF, 0xFFFF, 0, 61})}});
    EnterFirstList();
    Notify(1);
    TakeAll();
    clear_trace();
    // After 69 of the 70 seconds the counter stands at 70 - 69 = 1 and the item has not started.
    RunFor(69000);
    EXPECT_TRUE(TakeActions().empty());
    std::string expected;
    for (int s = 69; s >= 1; --s) expected += "Timer_VCD20_Counter = " + std::to_string(s) + " sec.\n";
    EXPECT_EQ(trace(), expected);
    clear_trace();
    RunFor(1000);
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{Load(kTrack3File), kPlay}));
    // Searching backwards from position 0 tests for a prefix: the last tick must come first,
    // straight before the timer routine, while the lines of the item's start may follow.
    EXPECT_EQ(trace().rfind("Timer_VCD20_Counter = 0 sec.\n TimerProcAccessItem()\n", 0), 0u) << trace();
}

// A loop count of 3 means three plays in all, not three repeats. The five-second pause stands
// between plays; after the third end the ten-second time-out runs instead, counted from that end.
TEST_F(WalkTest, LoopCountThreeWithTimeOutTen) {
    Select menu;
    menu.loop = 3;
    menu.wait = 10;
    menu.timeout = 0x20;
    menu.offsets = {0x10};
    OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kTrack4}})}, {0x20, Bytes(Play{{kTrack5}})}});
    RunSteps({
        {"menu", enter(), {Load(kSegment1File), kPlay}},
        {"first loop ends", notify(1), {}},
        {"5 s pause", wait(5000), {Load(kSegment1File), kPlay}},
        {"second loop ends", notify(1), {}},
        {"5 s pause", wait(5000), {Load(kSegment1File), kPlay}},
        {"third loop ends", notify(1), {}},
        {"9.9 s", wait(9900), {}},
        {"10 s: the time-out list", wait(100), {Load(kTrack5File), kPlay}},
    });
    // The count reads 3 when the loops are finished and is cleared afterwards, as the check below
    // shows, so a later menu does not start with it.
    EXPECT_NE(trace().find("  Selection List - (SL_loop_count= 3) - loop_count finished\n- wait for timer\n"),
              std::string::npos);
    EXPECT_EQ(SL_loop_count, 0);
}

TEST_F(WalkTest, LoopCountZeroRepeatsTheMenuForEver) {
    Select menu;
    menu.loop = 0;
    menu.offsets = {0x10};
    OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kTrack4}})}});
    EnterFirstList();
    TakeAll();
    // Zero means no limit, but the plays are still counted: SL_loop_count follows the loop
    // variable from 1 to 6 while the menu keeps coming back every five seconds.
    for (int loop = 1; loop <= 6; ++loop) {
        SCOPED_TRACE(loop);
        Notify(1);
        RunFor(4900);
        EXPECT_TRUE(TakeActions().empty());
        RunFor(100);
        EXPECT_EQ(TakeActions(), (std::vector<std::string>{Load(kSegment1File), kPlay}));
        EXPECT_EQ(SL_loop_count, loop);
    }
    // A typed selection still enters its list.
    TypeNumber("1");
    // The menu's item is playing when the number is typed, so a stop goes out before the load.
    // After an item has ended by itself no stop is sent.
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{"stop mcidrv ", Load(kTrack4File), kPlay}));
}

TEST_F(WalkTest, AnAutoPausePointPausesForTheListsWait) {
    struct Case {
        std::uint8_t code;
        std::uint32_t pause_ms;
    };
    // The codes map to seconds as 10 to 10, 61 to 70, and 0 to 1: an auto-pause with code 0 still
    // holds for one second.
    for (const Case c : {Case{10, 10000}, Case{0, 1000}, Case{61, 70000}}) {
        SCOPED_TRACE(c.code);
        OpenDisc({{0, Bytes(Play{{kTrack2}, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, c.code})}});
        EnterFirstList();
        TakeAll();
        // The notice swaps the two flags: paused is set and playing cleared, until the timer
        // resumes the item and swaps them back.
        Notify(16);
        EXPECT_EQ(Is_Paused, 1);
        EXPECT_EQ(Is_Playing, 0);
        RunFor(c.pause_ms - 100);
        EXPECT_TRUE(TakeActions().empty());
        EXPECT_EQ(Is_Paused, 1);
        RunFor(100);
        // The resume asks for a notice again, so that the end of the item can still be reported
        // and the walk can go on.
        EXPECT_EQ(TakeActions(), (std::vector<std::string>{"resume mcidrv notify "}));
        EXPECT_EQ(Is_Paused, 0);
        EXPECT_EQ(Is_Playing, 1);
        EXPECT_NE(trace().find("MCI_NOTIFY_AUTO_PAUSE\n"), std::string::npos);
    }
}

// Track 7 is played up to the start of track 8. The audio device has to be closed before the video
// file is loaded, so the close comes first in the second row.
TEST_F(WalkTest, TheEndOfACDAudioItemClosesCddaBeforeTheNextStep) {
    OpenDisc({{0, Bytes(Play{{kAudioTrack7, kTrack2}})}});
    RunSteps({
        {"the audio item", enter(), {"open cdaudio alias cdda ", "play cdda from 7 to 8 notify "}},
        {"it ends", notify(1), {"close cdda ", Load(kTrack2File), kPlay}},
    });
    EXPECT_EQ(CDDA_Opened, 0);
    EXPECT_NE(trace().find("open cdaudio alias cdda \n"), std::string::npos);
    // The time format command is missing from the reduced list that RunSteps compares, so it is
    // looked for in the trace.
    EXPECT_NE(trace().find("set cdda time format tmsf \n"), std::string::npos);
    EXPECT_NE(trace().find("play cdda from 7 to 8 notify \n"), std::string::npos);
}

TEST_F(WalkTest, ACDAudioItemOnTheLastTrackPlaysToTheEnd) {
    // With seven tracks on the disc there is no track 8 to stop at, so the play command leaves out
    // its "to" part and runs to the end of the disc.
    mci.on("status cdda number of tracks ", "7");
    OpenDisc({{0, Bytes(Play{{kAudioTrack7}})}});
    EnterFirstList();
    EXPECT_EQ(TakeAll(), (std::vector<std::string>{"open cdaudio alias cdda ", "setaudio mcidrv source to stereo ",
                                                   "set cdda time format tmsf ", "status cdda number of tracks ",
                                                   "play cdda from 7 notify "}));
    EXPECT_EQ(CDDA_Opened, 1);
    EXPECT_EQ(Is_Playing, 1);
}

// The ten-second wait is spent once, before the audio item. When its open fails, the third item
// starts in the same step without a second wait, and no message box appears.
TEST_F(WalkTest, ARefusedCDAudioOpenSkipsToTheThirdItemAtOnce) {
    mci.on("open cdaudio alias cdda ", "", MCIERR_HARDWARE);
    OpenDisc({{0, Bytes(Play{{kTrack2, kAudioTrack7, kTrack3}, 0xFFFF, 0xFFFF, 0xFFFF, 0, 10})}});
    RunSteps({
        {"first item", enter(), {Load(kTrack2File), kPlay}},
        {"first ends", notify(1), {}},
        {"10 s: the audio item is refused, the third starts", wait(10000),
         {"open cdaudio alias cdda ", Load(kTrack3File), kPlay}},
    });
    EXPECT_NE(trace().find("[CDDA] open cdaudio failure!\n"), std::string::npos);
    EXPECT_EQ(CDDA_Opened, 0);
    EXPECT_TRUE(plat::headless::boxes().empty());
}

// A menu has a single item, so there is nothing to skip to inside the list; the walk takes the
// menu's next link.
TEST_F(WalkTest, ARefusedCDAudioMenuItemMovesOnToTheNextList) {
    mci.on("open cdaudio alias cdda ", "", MCIERR_HARDWARE);
    Select menu;
    menu.play_item = kAudioTrack7;
    menu.next = 0x10;
    OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kTrack4}})}});
    RunSteps({{"menu", enter(), {"open cdaudio alias cdda ", Load(kTrack4File), kPlay}}});
}

// List 0 skips one item and list 0x10 two, which makes three refused opens. The link back to list
// 0 then meets a list already skipped, and the walk ends there instead of going round without end.
TEST_F(WalkTest, SkippedListsInALoopEndTheWalkWhenItComesBack) {
    mci.on("open cdaudio alias cdda ", "", MCIERR_HARDWARE);
    OpenDisc({{0, Bytes(Play{{kAudioTrack7}, 0xFFFF, 0x10, 0x20})},
              {0x10, Bytes(Play{{kAudioTrack7, kAudioTrack7}, 0xFFFF, 0})},
              {0x20, Bytes(Play{{kTrack3}})}});
    EnterFirstList();
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{"open cdaudio alias cdda ", "open cdaudio alias cdda ",
                                                       "open cdaudio alias cdda "}));
    EXPECT_NE(trace().find("  list 0 skipped already ->walk ends\n"), std::string::npos) << trace();
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(PBC_Active, 1);
    // The viewer still gets around: Return leaves the loop.
    CommandReturn(panel);
    // Track 3 is reached through return offset 0x20, which list 0 alone carries, so list 0 is the
    // current one after the walk has ended.
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{Load(kTrack3File), kPlay}));
}

TEST_F(WalkTest, ASkipChainThroughAnUnreadableNextListEnds) {
    mci.on("open cdaudio alias cdda ", "", MCIERR_HARDWARE);
    // The next list lies past the end of the file: the current list is entered again.
    OpenDisc({{0, Bytes(Play{{kAudioTrack7}, 0xFFFF, 0x7000})}});
    EnterFirstList();
    // A single open shows that the second entry into list 0 is caught before its item is tried
    // again.
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{"open cdaudio alias cdda "}));
    EXPECT_NE(trace().find("  list 0 skipped already ->walk ends\n"), std::string::npos);
}

// A missing file is handled differently from a refused CD audio open: the walk does not skip to
// the next item by itself but stays until a command comes.
TEST_F(WalkTest, AnItemWithoutAFileStopsTheWalkUntilTheViewerActs) {
    OpenDisc({{0, Bytes(Play{{kMissingTrack, kTrack3}})}, {0x10, Bytes(Play{{}})}});
    EnterFirstList();
    EXPECT_TRUE(TakeActions().empty());
    EXPECT_NE(trace().find("    pin = 50 => GetFileInfo False!!!!!\n"), std::string::npos);
    EXPECT_EQ(GetFileInfo(panel), 1);
    // Nothing was loaded yet; Next works all the same.
    CommandNextPBC(panel);
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{Load(kTrack3File), kPlay}));
    // A play list without items plays nothing.
    clear_trace();
    AccessPSD(panel, PSD_OFFSET, 0x10);
    // With no items there is no play item number to look up, and the trace shows -1 in its place.
    EXPECT_NE(trace().find("    pin = -1 => GetFileInfo False!!!!!\n"), std::string::npos) << trace();
}

TEST_F(WalkTest, ThePlayCommandFollowsTheStartSectorAndThePlayingTime) {
    // The start position matters for a track with a playing time: the end sector is 300 + 20 * 5 =
    // 400, as one unit of playing time is five sectors. An entry point brings its own start, so
    // 1000 + 20000 * 5 = 101000 needs no query.
    mci.on("status mcidrv start position ", "300");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> list;
        std::vector<std::string> expect;
    };
    Select entry_menu;
    entry_menu.play_item = kEntry1;
    const std::vector<Case> cases = {
        {"track, whole item", Bytes(Play{{kTrack2}}), {kPlay}},
        {"track, playing time 20", Bytes(Play{{kTrack2}, 0xFFFF, 0xFFFF, 0xFFFF, 20}),
         {"status mcidrv start position ", "play mcidrv to 400 notify "}},
        {"entry point, whole item", Bytes(Play{{kEntry1}}), {"play mcidrv from 1000 notify "}},
        {"entry point, playing time 20000", Bytes(Play{{kEntry1}, 0xFFFF, 0xFFFF, 0xFFFF, 20000}),
         {"play mcidrv from 1000 to 101000 notify "}},
        {"menu on an entry point", Bytes(entry_menu), {"play mcidrv from 1000 notify "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenDisc({{0, c.list}});
        EnterFirstList();
        std::vector<std::string> tail;
        bool after = false;
        for (const std::string& cmd : TakeAll()) {
            // Collecting starts after the switch to sectors, the last setup command, so the tail
            // holds just the position query, if one is made, and the play command.
            if (cmd == "set mcidrv time format sectors ") after = true;
            else if (after) tail.push_back(cmd);
        }
        EXPECT_EQ(tail, c.expect);
    }
}

TEST_F(WalkTest, ARefusedPlayCommandClosesTheDevices) {
    // The key is the beginning of the command and still catches "play mcidrv notify ". Unlike a
    // refused audio open, this failure shows one box, unloads the file and switches PBC_Active
    // off.
    mci.on("play mcidrv", "", MCIERR_HARDWARE);
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    const std::vector<std::string> sent = TakeAll();
    EXPECT_EQ(sent.back(), "close mcidrv ");
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(plat::headless::boxes().size(), 1u);
}

TEST_F(WalkTest, AccessPSDModesAtTheEndsOfTheLinks) {
    OpenDisc({{0, Bytes(Play{{kTrack2, kTrack3}})}});
    EnterFirstList();
    Notify(1);
    // The index must have moved off 0 first, or the check below that it was cleared would prove
    // nothing.
    ASSERT_EQ(PL_item_index, 1);
    TakeAll();

    // Mode 101 without a previous list: nothing sent, nothing traced, the counts cleared.
    clear_trace();
    AccessPSD(panel, PSD_PREVIOUS, 0);
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_EQ(trace(), "");
    EXPECT_EQ(PL_item_count, 0);
    EXPECT_EQ(PL_item_index, 0);

    // Mode 103 with 0xFFFF: the same list again, from its first item.
    AccessPSD(panel, PSD_OFFSET, 0xFFFF);
    // The second item was playing, yet no stop is sent: AccessPSD itself just loads and plays.
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{Load(kTrack2File), kPlay}));
    EXPECT_NE(trace().find("\n--------AccessPSD\nPSD.type= 0X10\nPSD.item_num= 2\n"), std::string::npos);
    EXPECT_EQ(PL_item_count, 2);
}

TEST_F(WalkTest, TheOtherNoticesOnlyTraceWithoutALineEnd) {
    OpenDisc({{0, Bytes(Play{{kTrack2}})}});
    EnterFirstList();
    TakeAll();
    // Set by hand, so that the checks after the notice can show it clears Is_Playing and leaves
    // Is_Paused alone.
    Is_Paused = 1;
    Notify(2);
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(Is_Paused, 1);
    Notify(4);
    Notify(8);
    Notify(3);
    // The superseded text runs straight into the aborted one because it has no line end of its
    // own.
    EXPECT_NE(trace().find("MCI_NOTIFY_SUPERSEDEDMCI_NOTIFY_ABORTED\nMCI_NOTIFY_FAILURE"), std::string::npos);
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_EQ(File_Loaded, 1);
}

// The remainder counts from zero: 41 % 4 = 1 picks the second offset, 0x20, which plays track 3.
TEST_F(WalkTest, TheFirstRandomChoiceIsSelectionOneOfFour) {
    Select menu;
    menu.wait = 1;
    menu.offsets = {0x10, 0x20, 0x30, 0x40};
    OpenDisc({{0, Bytes(menu)},
              {0x10, Bytes(Play{{kTrack2}})},
              {0x20, Bytes(Play{{kTrack3}})},
              {0x30, Bytes(Play{{kTrack4}})},
              {0x40, Bytes(Play{{kTrack5}})}});
    RunSteps({
        {"menu", enter(), {Load(kSegment1File), kPlay}},
        {"its loop ends", notify(1), {}},
        {"1 s: random selection 41 % 4 = 1", wait(1000), {Load(kTrack3File), kPlay}},
    });
    EXPECT_NE(trace().find("rand_select= 1 \n"), std::string::npos);
}

// Starting from a state of 1, the first step gives 214013 + 2531011 = 2745024, and 2745024 >> 16
// is 41. ResetPBCState must restore that start, or tests that rely on the first draw would depend
// on what ran before them.
TEST_F(WalkTest, TheRandomGeneratorSequence) {
    // state = state * 214013 + 2531011, bits 16..30.
    EXPECT_EQ(RandomNumber(), 41);
    EXPECT_EQ(RandomNumber(), 18467);
    EXPECT_EQ(RandomNumber(), 6334);
    ResetPBCState();
    EXPECT_EQ(RandomNumber(), 41);
}

// Both links are set to different lists, so the result shows that the time-out link is taken and
// not the next link.
TEST_F(WalkTest, TimeOutCodeZeroTakesTheTimeOutStepAtOnce) {
    Select menu;
    menu.wait = 0;
    menu.timeout = 0x20;
    menu.next = 0x10;
    OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kTrack4}})}, {0x20, Bytes(Play{{kTrack5}})}});
    RunSteps({
        {"menu", enter(), {Load(kSegment1File), kPlay}},
        {"its loop ends: the time-out list at once", notify(1), {Load(kTrack5File), kPlay}},
    });
    EXPECT_NE(trace().find(" - loop_count finished\n- no wait\n"), std::string::npos);
}

TEST_F(WalkTest, ARandomTimeOutWithoutSelectionsLeavesTheMenuStanding) {
    Select menu;
    menu.wait = 1;
    menu.next = 0x10;
    OpenDisc({{0, Bytes(menu)}, {0x10, Bytes(Play{{kTrack4}})}});
    RunSteps({
        {"menu", enter(), {Load(kSegment1File), kPlay}},
        {"its loop ends", notify(1), {}},
        {"the time-out has nothing to choose", wait(60000), {}},
        {"Next still works", [this] { CommandNextPBC(panel); }, {Load(kTrack4File), kPlay}},
    });
    EXPECT_NE(trace().find("rand_select - no selection ->wait\n"), std::string::npos);
    // With no selections there is no valid divisor for the remainder, so the choice is given up
    // before a number is drawn and the sequence still begins with 41.
    EXPECT_EQ(RandomNumber(), 41);  // no draw was made
}

// The first menu is left after two loops, the very count at which the second menu is finished.
// Were the count carried over, the second menu would end its loops early instead of playing again.
TEST_F(WalkTest, ASelectionListEnteredAnewCountsItsLoopsFromTheFirst) {
    Select first, second;
    first.loop = 3;
    first.offsets = {0x10};
    second.loop = 2;
    // An endless wait keeps a time-out from loading something else during the check.
    second.wait = 255;
    second.play_item = kSegment1 + 1;
    OpenDisc({{0, Bytes(first)}, {0x10, Bytes(second)}});
    EnterFirstList();
    Notify(1);
    RunFor(5000);
    Notify(1);  // two loops of the first menu
    ASSERT_EQ(SL_loop_count, 2);
    TypeNumber("1");
    TakeAll();
    Notify(1);
    RunFor(5000);
    // The second menu plays twice before it waits.
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{Load("SEGMENT\\ITEM0002.DAT"), kPlay}));
}

}  // namespace
}  // namespace pbctest
