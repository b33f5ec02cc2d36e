// The transport and audio commands: the strings they send, in order, and the state they leave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/state.h"
#include "disc/playitem.h"
#include "panel/panel.h"
#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

// Declared at global scope, ahead of the namespaces, so that it names the global function and not
// one inside vtest. The eject test calls it after mounting its counting drive.
int InitDiscAccess();

namespace vtest {
namespace {

using namespace win;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

// The commands report through global state and through the strings they send. Mark() sets the
// point from which Sent() lists strings, and after OpenFile() the tests expect only the command's
// own strings. Matching is exact, so blanks at the end of a string count.
class Commands : public PanelTest {};

// Mute_On at 1 goes with "off" because the string switches the sound, not the muting.
TEST_F(Commands, MuteSendsTheWordBetweenTwoBlanksEachSide) {
    OpenFile();
    CommandMute(panel);
    EXPECT_EQ(Mute_On, 1);
    CommandMute(panel);
    EXPECT_EQ(Mute_On, 0);
    EXPECT_THAT(Sent(), ElementsAre("setaudio mcidrv  off  ", "setaudio mcidrv  on  "));
}

// The channel starts at 2, the value the test without media finds untouched. Four presses are one
// more than the cycle has, so the last shows the wrap back to left, which is 0.
TEST_F(Commands, AudioChannelCyclesFromStereo) {
    OpenFile();
    for (int i = 0; i < 4; ++i) CommandAudioChannel(panel);
    EXPECT_THAT(Sent(), ElementsAre("setaudio mcidrv source to left ", "setaudio mcidrv source to right ",
                                    "setaudio mcidrv source to stereo ", "setaudio mcidrv source to left "));
    EXPECT_EQ(Audio_Channel, 0);
}

// The start value is written straight into Volume, and the length of the list sets how many
// presses are made.
struct VolumeCase {
    int32_t start;
    bool up;
    std::vector<int32_t> after;  // Volume after each press
};

// From 900 the first press gives 962; the second would give 1024 and stops at 999. A press at the
// end still sends both strings. Going down from 999 gives 937, so steps count from the present
// value and not from a fixed grid.
TEST_F(Commands, VolumeStepsBy62AndStopsAtTheEnds) {
    const VolumeCase cases[] = {
        {900, true, {962, 999, 999}},
        {32, false, {0, 0}},
        {999, false, {937, 875}},
        {0, true, {62, 124}},
    };
    OpenFile();
    for (const auto& c : cases) {
        Volume = c.start;
        for (int32_t v : c.after) {
            // Marked before every press, so that the list holds just this press's pair, left
            // before right.
            Mark();
            c.up ? CommandVolumeUp(panel) : CommandVolumeDown(panel);
            EXPECT_EQ(Volume, v) << "from " << c.start;
            const std::string n = std::to_string(v);
            EXPECT_THAT(Sent(), ElementsAre("setaudio mcidrv left volume to " + n + " ",
                                            "setaudio mcidrv right volume to " + n + " "));
        }
    }
}

TEST_F(Commands, NothingHappensWithoutMedia) {
    // The seeking commands also take the keys held, so lambdas fix that argument and give all
    // entries one signature.
    const std::pair<const char*, std::function<void(HWND)>> commands[] = {
        {"Config", CommandConfig},
        {"Restart", CommandRestart},
        {"AudioChannel", CommandAudioChannel},
        {"VolumeDown", CommandVolumeDown},
        {"Mute", CommandMute},
        {"VolumeUp", CommandVolumeUp},
        {"Stop", CommandStop},
        {"Play", CommandPlay},
        {"Pause", CommandPause},
        {"FB", [](HWND h) { CommandFB(h, MK_SHIFT); }},
        {"FF", [](HWND h) { CommandFF(h, MK_SHIFT); }},
        {"Previous", CommandPrevious},
        {"Next", CommandNext},
        {"Capture", CommandCapture},
        {"Full", CommandFull},
        {"StopPBC", CommandStopPBC},
        {"PausePBC", CommandPausePBC},
        {"FBPBC", [](HWND h) { CommandFBPBC(h, 0); }},
        {"FFPBC", [](HWND h) { CommandFFPBC(h, 0); }},
    };
    // Set without any file open, so that a command deciding by this flag alone would send
    // something and be caught.
    Is_Playing = 1;
    for (const auto& [name, command] : commands) {
        command(panel);
        EXPECT_THAT(Sent(), IsEmpty()) << name;
    }
    // The values the panel starts with: a command that sends nothing must not change the state
    // either.
    EXPECT_EQ(Volume, 900);
    EXPECT_EQ(Mute_On, 0);
    EXPECT_EQ(Audio_Channel, 2);
    EXPECT_EQ(Is_Playing, 1);
}

// Restart is the one of the three that asks for a notification, so the panel has to be the window
// MCI will tell when the play ends.
TEST_F(Commands, SimpleCommandsSendTheDriversOwnStrings) {
    OpenFile();
    CommandConfig(panel);
    CommandCapture(panel);
    CommandRestart(panel);
    EXPECT_THAT(Sent(), ElementsAre("configure mcidrv ", "save mcidrv ", "play mcidrv from 0 notify "));
    EXPECT_EQ(Is_Playing, 1);
    EXPECT_EQ(mci->last_notify_window(), panel);
}

// The two flags choose between three paths: neither set sends a play, Is_Playing sends nothing,
// and Is_Paused sends a resume. Sending play again while running would ask for a second
// notification.
TEST_F(Commands, PlayStartsOrResumesAndNeverRestartsARunningPlay) {
    OpenFile();
    CommandPlay(panel);
    EXPECT_THAT(Sent(), ElementsAre("play mcidrv notify"));  // no blank at the end
    EXPECT_EQ(Is_Playing, 1);
    Mark();
    CommandPlay(panel);
    EXPECT_THAT(Sent(), IsEmpty());
    CommandPause(panel);
    EXPECT_EQ(Is_Paused, 1);
    EXPECT_EQ(Is_Playing, 0);
    CommandPlay(panel);
    EXPECT_THAT(Sent(), ElementsAre("pause mcidrv ", "resume mcidrv notify "));
    EXPECT_EQ(Is_Paused, 0);
    EXPECT_EQ(Is_Playing, 1);
}

// Setting Is_Playing by hand stands for a play already begun, which keeps the play string out of
// the list. The same command then pauses and resumes by turns.
TEST_F(Commands, PauseTogglesAndDoesNothingWhenStopped) {
    OpenFile();
    CommandPause(panel);
    EXPECT_THAT(Sent(), IsEmpty());
    Is_Playing = 1;
    CommandPause(panel);
    CommandPause(panel);
    EXPECT_THAT(Sent(), ElementsAre("pause mcidrv ", "resume mcidrv notify "));
    EXPECT_EQ(Is_Playing, 1);
    EXPECT_EQ(Is_Paused, 0);
}

// The driver's text for the error code is what the message box shows. The failure then closes the
// file, so all three flags must drop; a flag left set would describe a device that is gone.
TEST_F(Commands, ARefusedPauseShowsTheErrorAndClosesTheDevices) {
    OpenFile();
    Is_Playing = 1;
    mci->on("pause mcidrv ", "", MCIERR_HARDWARE);
    mci->error_text(MCIERR_HARDWARE, "The device is not ready.");
    CommandPause(panel);
    EXPECT_THAT(Sent(), ElementsAre("pause mcidrv ", "stop mcidrv ", "close mcidrv "));
    ASSERT_EQ(plat::headless::boxes().size(), 1u);
    EXPECT_EQ(plat::headless::boxes()[0].caption, "MCI Error");
    EXPECT_EQ(plat::headless::boxes()[0].text, "The device is not ready.");
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(Is_Paused, 0);
}

TEST_F(Commands, StopRewindsAndPutsTheKnobHome) {
    OpenFile();
    Is_Playing = 1;
    // Any place but 0 will do, so that the return home can be seen.
    Knob_Offset = 80;
    CommandStop(panel);
    EXPECT_THAT(Sent(), ElementsAre("stop mcidrv ", "seek mcidrv to start "));
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(Knob_Offset, 0);
}

// Times are in milliseconds. The step is what the keys select, before the limits are applied; the
// target is the position actually sent.
struct SeekCase {
    const char* name;
    bool forward;
    WPARAM keys;
    int32_t position, length;
    int32_t step, target;
};

// No key steps 60000 ms, Shift 240000, Ctrl 960000 and both together 3840000, each four times the
// one before. The key state is compared whole: Shift with the right mouse button held matches none
// of these and falls back to 60000.
TEST_F(Commands, FBAndFFStepByTheKeysHeldAndStayInsideTheMedia) {
    // Back from 100000 by 240000 stops at 0, and on from 10000 by 3840000 stops at the length,
    // 1200000. In the last case 2147000000 + 3840000 is more than 32 signed bits can hold, yet the
    // target must still be the length.
    const SeekCase cases[] = {
        {"FB Shift at 100 s", false, MK_SHIFT, 100000, 1200000, 240000, 0},
        {"FF Ctrl+Shift at 10 s", true, MK_SHIFT | MK_CONTROL, 10000, 1200000, 3840000, 1200000},
        {"FF plain", true, 0, 10000, 1200000, 60000, 70000},
        {"FB Ctrl", false, MK_CONTROL, 1000000, 1200000, 960000, 40000},
        {"FF Shift with the right button too", true, MK_SHIFT | MK_RBUTTON, 0, 1200000, 60000, 60000},
        {"FF near the 32-bit end", true, MK_SHIFT | MK_CONTROL, 2147000000, 2147483647, 3840000, 2147483647},
    };
    for (const auto& c : cases) {
        // Opened afresh for each case, since the length belongs to the file. The position is
        // scripted afterwards, and the mark leaves the opening out of the list.
        OpenFile(c.length);
        mci->on("status mcidrv position ", std::to_string(c.position), 0, 1);
        Mark();
        c.forward ? CommandFF(panel, c.keys) : CommandFB(panel, c.keys);
        EXPECT_EQ(Seek_Step, c.step) << c.name;
        const Strings sent = Sent();
        // An assertion and not an expectation, because the lines below index the first three
        // strings and start a range after them.
        ASSERT_GE(sent.size(), 3u) << c.name;
        EXPECT_EQ(sent[0], "set mcidrv time format ms ") << c.name;
        EXPECT_EQ(sent[1], "status mcidrv position ") << c.name;
        EXPECT_EQ(sent[2], "seek mcidrv to " + std::to_string(c.target) + " ") << c.name;
        // Then the bar is refreshed from the device.
        EXPECT_THAT(Strings(sent.begin() + 3, sent.end()),
                    ElementsAre("set mcidrv time format ms ", "status mcidrv length ", "status mcidrv position "))
            << c.name;
    }
}

TEST_F(Commands, ARefusedSeekClosesTheDevicesWithoutRefreshingTheBar) {
    OpenFile();
    // The scripted text is only the beginning of the string sent, "seek mcidrv to 60000 ", so one
    // entry refuses a seek to any position.
    mci->on("seek mcidrv to ", "", MCIERR_OUTOFRANGE);
    CommandFF(panel, 0);
    EXPECT_THAT(Sent(), ElementsAre("set mcidrv time format ms ", "status mcidrv position ", "seek mcidrv to 60000 ",
                                    "stop mcidrv ", "close mcidrv "));
    EXPECT_EQ(File_Loaded, 0);
}

// The reply is the track the device claims to be on, which may lie beyond the disc's last track.
struct TrackCase {
    bool next;
    const char* reply;
    int16_t last_track;
    int16_t track;
};

// Next adds one and stops at the last track: 2 gives 3, while 5 and 9 give 5. Previous takes one
// off and stops at 0. The format is set to tmsf before the seek so that the bare number means a
// track, and put back to ms afterwards for the position and length queries.
TEST_F(Commands, NextAndPreviousTrackOnAWholeDisc) {
    const TrackCase cases[] = {
        {true, "2", 5, 3},  {true, "5", 5, 5},  {true, "9", 5, 5}, {false, "3", 5, 2},
        {false, "1", 5, 0}, {false, "0", 5, 0}, {false, "9", 5, 8},  // no upper bound going back
    };
    for (const auto& c : cases) {
        OpenWholeDisc(c.last_track);
        mci->on("status mcidrv current track ", c.reply, 0, 1);
        // Neither end of the bar, so a move to 152 or to 0 shows.
        Knob_Offset = 70;
        Mark();
        c.next ? CommandNext(panel) : CommandPrevious(panel);
        EXPECT_EQ(Current_Track, c.track) << c.reply;
        EXPECT_THAT(Sent(), ElementsAre("status mcidrv current track ", "set mcidrv time format tmsf ",
                                        "seek mcidrv to " + std::to_string(c.track) + " ",
                                        "set mcidrv time format ms "))
            << c.reply;
        EXPECT_EQ(Knob_Offset, c.next ? 152 : 0);
        EXPECT_EQ(plat::headless::cursor(), plat::CursorKind::arrow);
    }
}

// A file has no tracks to ask for, so neither the track query nor the change of time format is
// sent, and the same two buttons seek to its ends.
TEST_F(Commands, NextAndPreviousOnAFileGoToItsEnds) {
    OpenFile();
    CommandNext(panel);
    EXPECT_EQ(Knob_Offset, 152);
    CommandPrevious(panel);
    EXPECT_EQ(Knob_Offset, 0);
    EXPECT_THAT(Sent(), ElementsAre("seek mcidrv to end ", "seek mcidrv to start "));
}

// The knob moves only once the seek has succeeded, so it stays at 70 here. The cursor must be the
// arrow again on this path as well.
TEST_F(Commands, ARefusedTrackSeekClosesTheDiscAndLeavesTheKnob) {
    OpenWholeDisc(5);
    mci->on("status mcidrv current track ", "2");
    mci->on("seek mcidrv to ", "", MCIERR_OUTOFRANGE);
    Knob_Offset = 70;
    CommandNext(panel);
    EXPECT_EQ(Disc_Opened, 0);
    EXPECT_EQ(Knob_Offset, 70);
    EXPECT_EQ(plat::headless::cursor(), plat::CursorKind::arrow);
}

// Repeat needs no open media and tells the driver nothing: it only flips its flag, whatever the
// playback control state.
TEST_F(Commands, RepeatTogglesInEveryMode) {
    for (int16_t pbc : {-1, 0, 1}) {
        PBC_Active = pbc;
        CommandRepeat(panel);
        EXPECT_EQ(Repeat_On, 1);
        CommandRepeat(panel);
        EXPECT_EQ(Repeat_On, 0);
    }
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(Commands, MinimizeAddsTheBoxAndTheRestoredPanelLosesIt) {
    CommandMinimize(panel);
    EXPECT_TRUE(IsIconic(panel));
    ShowWindow(panel, SW_RESTORE);
    // Lets messages left in the queue by the restore be handled before the style is read.
    plat::run_pending();
    EXPECT_FALSE(IsIconic(panel));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(panel, GWL_STYLE)) & WS_MINIMIZEBOX, 0u);
}

// The flags are already cleared when the command returns, but the quit is only a message in the
// queue and shows when the loop next runs.
TEST_F(Commands, PowerStopsClosesAndQuits) {
    OpenFile();
    Is_Playing = 1;
    CommandPower(panel);
    // Its own stop, then the one of the closing of the devices.
    EXPECT_THAT(Sent(), ElementsAre("stop mcidrv ", "stop mcidrv ", "close mcidrv "));
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_FALSE(plat::run_for(10));  // the loop meets WM_QUIT
}

// A drive whose tray moves are counted.
class CountingDrive final : public plat::DriveSource {
public:
    // The counters belong to the test, because the drive itself is handed over when it is mounted.
    // They have to be alive whenever a tray call arrives.
    CountingDrive(int* ejects, int* closes) : ejects_(ejects), closes_(closes) {}
    std::string name() const override { return "counting"; }
    bool is_device() const override { return true; }
    // The result is cleared even though there is no disc, so a caller that looks at it finds no
    // leftover values.
    plat::CdStatus track_range(plat::TrackRange& out) override {
        out = {};
        return plat::CdStatus::no_disc;
    }
    plat::CdStatus track_info(int, plat::TrackInfo&) override { return plat::CdStatus::no_disc; }
    int32_t end_lsn() override { return 0; }
    bool has_raw_sectors() const override { return true; }
    plat::CdStatus read_raw_sector(int32_t, std::span<uint8_t, plat::kRawSectorBytes>) override {
        return plat::CdStatus::no_disc;
    }
    plat::CdStatus eject() override {
        ++*ejects_;
        return plat::CdStatus::ok;
    }
    plat::CdStatus close_tray() override {
        ++*closes_;
        return plat::CdStatus::ok;
    }

private:
    int* ejects_;
    int* closes_;
};

// When idle, each press flips the door: open, then closed. With a file loaded or Force_VCD1 set,
// the press closes the devices and opens the tray whatever Door_Open says. That flag stays set
// after the fifth step, so the sixth ejects again with the door already at 1 instead of closing
// it.
TEST_F(Commands, EjectAlternatesWhenIdleAndAlwaysOpensAfterUse) {
    int ejects = 0, closes = 0;
    ASSERT_TRUE(plat::mount_drive_source(std::make_unique<CountingDrive>(&ejects, &closes)));
    InitDiscAccess();

    // The two counts are running totals over all steps, not the moves of one press: 2 and 1 in the
    // third step mean that it added one eject and no close.
    struct Step {
        std::function<void()> before;
        int ejects, closes;
        int16_t door;
        Strings sent;
    };
    const Step steps[] = {
        {[] {}, 1, 0, 1, {}},
        {[] {}, 1, 1, 0, {}},
        {[this] {
             OpenFile();
             MakeVideoWindow();
         },
         2, 1, 1, {"stop mcidrv ", "close mcidrv "}},
        {[] {}, 2, 2, 0, {}},
        {[] { Force_VCD1 = 1; }, 3, 2, 1, {"close mcidrv "}},
        {[] {}, 4, 2, 1, {"close mcidrv "}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].before();
        // Kept aside because the command sets hWND_video to 0; the old handle is needed to see
        // that the window is really gone. It is null in steps without a video window, which skip
        // those checks.
        const HWND video = hWND_video;
        clear_trace();
        Mark();
        CommandEject(panel);
        EXPECT_EQ(ejects, steps[i].ejects) << "step " << i;
        EXPECT_EQ(closes, steps[i].closes) << "step " << i;
        EXPECT_EQ(Door_Open, steps[i].door) << "step " << i;
        EXPECT_EQ(Sent(), steps[i].sent) << "step " << i;
        if (video) {
            EXPECT_FALSE(IsWindow(video));
            EXPECT_EQ(hWND_video, 0);
            // Matched letter for letter, so this text has to stay as the program writes it.
            EXPECT_NE(trace().find("DestroyWinodw(hWND_video)\n"), std::string::npos);
        }
    }
    EXPECT_EQ(File_Loaded, 0);
}

// Under playback control Stop sends a pause and sets Is_Paused, so the item can go on from where
// it was.
TEST_F(Commands, StopUnderPlaybackControlPausesTheItem) {
    OpenFile();
    PBC_Active = 1;
    Is_Playing = 1;
    // The callback fails the test if it ever runs, so the command has to remove this timer from
    // the panel.
    SetTimer(panel, Timer_VCD20, 1000, [](HWND, UINT, UINT, DWORD) { ADD_FAILURE() << "the wait timer ran"; });
    CommandStopPBC(panel);
    EXPECT_THAT(Sent(), ElementsAre("pause mcidrv "));
    EXPECT_EQ(Is_Paused, 1);
    EXPECT_EQ(Is_Playing, 0);
    // Three periods of the 1000 ms timer, enough for one left running to fire.
    plat::run_for(3000);
    Mark();
    CommandStopPBC(panel);  // already paused
    EXPECT_THAT(Sent(), IsEmpty());
}

// CD audio is resumed with a fresh play, not a resume. Track 3 of 10 gets "to 4", so the sound
// ends where the next track begins; track 10 is the last and has no next one to name, so the limit
// is left out.
TEST_F(Commands, PauseUnderPlaybackControlResumesCDAudioToTheNextTrack) {
    struct Case {
        uint16_t track;
        const char* tracks;
        const char* play;
    };
    const Case cases[] = {{10, "10", "play cdda notify "}, {3, "10", "play cdda to 4 notify "}};
    for (const auto& c : cases) {
        OpenFile();
        PBC_Active = 1;
        CDDA_Opened = 1;
        PlayItemFile.track = c.track;
        Is_Playing = 1;
        mci->on("status cdda number of tracks ", c.tracks);
        Mark();
        CommandPausePBC(panel);
        EXPECT_EQ(Is_Paused, 1);
        // Only the trace is cleared between the two presses. The list of sent strings runs on from
        // the mark, which is why the pause still heads it below.
        clear_trace();
        CommandPausePBC(panel);
        EXPECT_THAT(Sent(), ElementsAre("pause cdda ", "status cdda number of tracks ", c.play));
        // The play string is traced on its own line before it goes out.
        EXPECT_EQ(trace(), "\nMCI> status cdda number of tracks \n" + std::string(c.play) + "\n\nMCI> " + c.play + "\n");
        EXPECT_EQ(Is_Playing, 1);
        EXPECT_EQ(Is_Paused, 0);
    }
}

// Here the length is read anew on each seek and kept in Video_Length_ms, and the time format goes
// back to sectors at the end. Shift from 280000 would reach 520000 and stops at the length,
// 300000.
TEST_F(Commands, FBAndFFUnderPlaybackControlReadTheLengthAndReturnToSectors) {
    OpenFile();
    PBC_Active = 1;
    mci->on("status mcidrv length ", "300000");
    mci->on("status mcidrv position ", "280000");
    Knob_Offset = 33;
    CommandFFPBC(panel, MK_SHIFT);
    EXPECT_THAT(Sent(), ElementsAre("set mcidrv time format ms ", "status mcidrv length ", "status mcidrv position ",
                                    "seek mcidrv to 300000 ", "set mcidrv time format sectors "));
    EXPECT_EQ(Video_Length_ms, 300000);
    EXPECT_EQ(Knob_Offset, 33);  // the bar is not redrawn here
    EXPECT_EQ(plat::headless::cursor(), plat::CursorKind::arrow);
    Mark();
    CommandFBPBC(panel, 0);
    // The position is still scripted as 280000, so a plain step back gives 220000. The seek is the
    // fourth string, after the format, length and position; at() throws if the list is shorter,
    // which fails the test instead of reading past its end.
    EXPECT_EQ(Sent().at(3), "seek mcidrv to 220000 ");
}

}  // namespace
}  // namespace vtest
