// The Open CDROM command of both panel procedures: a disc with playback control goes to the
// playback-control procedure, Ctrl asks for the whole disc, and each refused step has its result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/state.h"
#include "commands/commands.h"
#include "media/media.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/media/media_fixture.h"
#include "disc/disc.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace vtest {
namespace {

namespace headless = plat::headless;

// The release of the left button over the Open CDROM button.
const win::LPARAM Over_Open_CDROM = win::MAKELPARAM(230, 50);

// The tests call the command functions directly with a button release, then read the global player
// state, the command log of the scripted device and the trace text. Little beyond the shared
// answers is set here, so a test that needs a 2.0 disc or another system.ini arranges it before
// the release.
class OpenCDROM : public MediaTest {
protected:
    // An ASSERT that fails inside the base SetUp returns from that function alone, so without the
    // HasFatalFailure check this one would run on with a half-made fixture.
    void SetUp() override {
        MediaTest::SetUp();
        if (HasFatalFailure()) return;
        write_system_ini("[MCI]\nmpegvideo=mpeg.drv\ncdivideo=cdi.drv\n");
        accept_driver();
        mci().on("where mcidrv source ", "0 0 352 288");
        mci().on("status mcidrv length ", "2400000");
        mci().on("status mcidrv number of tracks", "3");
        // The tests send the release without a press before it, so the pressed button is put
        // straight into the state.
        Pressed_Button = 12;
    }

    // Returns the handler's own result: 8 after the last step of a whole disc, 0 when the disc
    // went to playback control, a lower number from 1 for the step that was refused.
    win::LRESULT release(win::WPARAM keys) { return CommandOpenCDROM(panel, win::WM_LBUTTONUP, keys, Over_Open_CDROM); }
};

// No 2.0 disc is inserted, so the search ends without a find and the command goes on along the
// path that Ctrl takes directly. That is why the trace holds the BN_CDROM line and then the +Ctrl
// line although no key was held.
TEST_F(OpenCDROM, ADiscWithoutPlaybackControlIsOpenedWholeAndWaitsForPlay) {
    EXPECT_EQ(release(0), 8);
    // The expected commands contain this handle as text. With 0 the comparisons below would fail
    // with a misleading message, so the test stops here.
    ASSERT_NE(hWND_video, 0);
    EXPECT_THAT(mci().log(),
                ElementsAre("open cdivideo alias mcidrv ", "info mcidrv product", "where mcidrv source ",
                            "window mcidrv handle " + std::to_string(hWND_video) + " ",
                            "setaudio mcidrv left volume to 900 ", "setaudio mcidrv right volume to 900 ",
                            "set mcidrv time format ms", "status mcidrv length ", "status mcidrv number of tracks"));
    // The whole trace is compared, so one more traced command or a changed blank fails the test.
    // The info query is in the log above but leaves no line here.
    EXPECT_EQ(trace(), "BN_CDROM (WndProcVCD)\nBN_CDROM1.0+Ctrl (WndProcVCD)\n"
                       "open cdivideo alias mcidrv <--- This Driver OK!\n"
                       "\nMCI> where mcidrv source \n"
                       "\nMCI> window mcidrv handle " + std::to_string(hWND_video) + " \n"
                       "\nMCI> setaudio mcidrv left volume to 900 \n"
                       "\nMCI> setaudio mcidrv right volume to 900 \n"
                       "\nMCI> set mcidrv time format ms\n"
                       "\nMCI> status mcidrv length \n"
                       "\nMCI> status mcidrv number of tracks\n");
    EXPECT_EQ(Disc_Opened, 1);
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(Video_Length_ms, 2400000);
    // The device reports 3 tracks and Last_Track becomes 2, one less than the count.
    EXPECT_EQ(Last_Track, 2);
    EXPECT_EQ(PBC_Active, -1);  // not changed on this path
    EXPECT_EQ(headless::cursor(), plat::CursorKind::arrow);
}

TEST_F(OpenCDROM, CtrlOpensA20DiscWholeWithoutSearching) {
    insert_vcd20();
    EXPECT_EQ(release(win::MK_CONTROL), 8);
    // A search that finds the disc sets this to 'D', so 0 proves that Ctrl skipped the search
    // although a 2.0 disc is in the drive.
    EXPECT_EQ(VCD_Drive, 0);
    EXPECT_THAT(trace(), ::testing::StartsWith("BN_CDROM1.0+Ctrl (WndProcVCD)\n"));
    EXPECT_EQ(mci().log().at(0), "open cdivideo alias mcidrv ");
    EXPECT_EQ(Disc_Opened, 1);
}

// The second release closes the open disc first. It asks for no source size, because "where" is
// sent on this path just when a window has to be made; the kept window is handed to the driver
// again.
TEST_F(OpenCDROM, AnExistingVideoWindowIsKept) {
    release(0);
    const win::HWND video = hWND_video;
    mci().clear();
    release(0);
    EXPECT_EQ(hWND_video, video);
    EXPECT_THAT(mci().log(), ElementsAre("stop mcidrv ", "close mcidrv ", "open cdivideo alias mcidrv ",
                                         "info mcidrv product", "window mcidrv handle " + std::to_string(video) + " ",
                                         "setaudio mcidrv left volume to 900 ", "setaudio mcidrv right volume to 900 ",
                                         "set mcidrv time format ms", "status mcidrv length ",
                                         "status mcidrv number of tracks"));
}

struct Refusal {
    const char* command;
    win::LRESULT result;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << case_name(c.command); }

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one OpenCDROM already has.
class OpenCDROMRefusals : public OpenCDROM, public ::testing::WithParamInterface<Refusal> {};

// The refused command must be the last one before the close, which shows that nothing more is sent
// after an error and that the driver does not stay open.
TEST_P(OpenCDROMRefusals, EachRefusedStepClosesWithItsResult) {
    // This answer takes the place of the one SetUp gave for the same command.
    mci().on(GetParam().command, "", win::MCIERR_HARDWARE);
    EXPECT_EQ(release(0), GetParam().result);
    const auto& log = mci().log();
    // Guards the index below: size() is unsigned, so size() - 2 on a shorter log would wrap round
    // to a huge number.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], GetParam().command);
    EXPECT_EQ(log.back(), "close mcidrv ");
    EXPECT_EQ(Disc_Opened, 0);
    if (GetParam().result == 1) {
        EXPECT_THAT(trace(), HasSubstr("MCI command error CloseDriver() then return\n"));
    }
}

// The results follow the order of the commands. 2 is absent because the window command is not
// among the cases, and 1 is also what a missing driver gives.
INSTANTIATE_TEST_SUITE_P(, OpenCDROMRefusals,
                         ::testing::Values(Refusal{"where mcidrv source ", 1},
                                           Refusal{"setaudio mcidrv left volume to 900 ", 3},
                                           Refusal{"setaudio mcidrv right volume to 900 ", 4},
                                           Refusal{"set mcidrv time format ms", 5}, Refusal{"status mcidrv length ", 6},
                                           Refusal{"status mcidrv number of tracks", 7}));

// The mpegvideo key alone does not help, since a whole disc is opened through cdivideo.
TEST_F(OpenCDROM, NoDriverGivesResult1) {
    write_system_ini("[MCI]\nmpegvideo=mpeg.drv\n");
    EXPECT_EQ(release(0), 1);
    EXPECT_EQ(headless::boxes().size(), 1u);
}

// rfind with position 0 can match at the very start alone, so comparing with 0 tests a prefix
// without scanning the rest of the trace. The result is 0, not 8, because the plain procedure
// hands the release over.
TEST_F(OpenCDROM, ADiscWithPlaybackControlIsSearchedTwiceAndStartsItsFirstList) {
    insert_vcd20();
    EXPECT_EQ(release(0), 0);
    // The playback-control procedure got the same release, searched again and started the list.
    EXPECT_EQ(trace().rfind("BN_CDROM (WndProcVCD)\n"
                            "  BN_CDROM (WndProcVCD) check is VCD20 call WndProcVCD20\n"
                            "BN_CDROM2.0 (WndProcVCD20)\n"
                            "open mpegvideo alias mcidrv <--- This Driver OK!\n",
                            0),
              0u)
        << trace();
    const auto& log = mci().log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 4),
                ElementsAre("open mpegvideo alias mcidrv ", "info mcidrv product", "set mcidrv time format sectors ",
                            "load mcidrv D:\\MPEGAV\\AVSEQ01.DAT "));
    EXPECT_EQ(PBC_Active, 1);
    EXPECT_EQ(VCD_Drive, 'D');
    EXPECT_EQ(headless::cursor(), plat::CursorKind::arrow);
}

// The same command from an input that is no button and no key (RunCommand): the disc is
// handed to the playback-control form of the command all the same, and with Ctrl it opens whole.
TEST_F(OpenCDROM, RunCommandOpensADiscInTheModeItFindsAndCtrlOpensItWhole) {
    insert_vcd20();
    RunCommand(BTN_OPEN_CDROM, panel);
    EXPECT_EQ(trace().rfind("BN_CDROM (WndProcVCD)\n"
                            "  BN_CDROM (WndProcVCD) check is VCD20 call WndProcVCD20\n"
                            "BN_CDROM2.0 (WndProcVCD20)\n",
                            0),
              0u)
        << trace();
    EXPECT_EQ(PBC_Active, 1);
    EXPECT_EQ(File_Loaded, 1);
    EXPECT_EQ(Is_Playing, 1);

    // The prefix test below needs a trace that starts with the second command. Playback control is
    // on by now, so the Ctrl form passes through the WndProcVCD20 line before it reaches the plain
    // procedure.
    clear_trace();
    RunCommand(BTN_OPEN_CDROM, panel, win::MK_CONTROL);
    EXPECT_EQ(trace().rfind("BN_CDROM+Ctrl (WndProcVCD20)\nBN_CDROM1.0+Ctrl (WndProcVCD)\n", 0), 0u) << trace();
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(Disc_Opened, 1);
}

TEST_F(OpenCDROM, TheCatalogueJustReadSurvivesTheCloseOfTheFileBefore) {
    // A file is open and playback control was on: opening the driver closes the file, but must
    // not clear the catalogue that the search has just filled.
    insert_vcd20();
    // The flag alone makes the opening believe a file is loaded, which brings the stop and close
    // to log[0] and log[1] and moves the load from index 3 to 5.
    File_Loaded = 1;
    PBC_Active = 1;
    CommandOpenCDROM20(panel, win::WM_LBUTTONUP, 0, Over_Open_CDROM);
    const auto& log = mci().log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], "stop mcidrv ");
    EXPECT_EQ(log[1], "close mcidrv ");
    EXPECT_EQ(log[5], "load mcidrv D:\\MPEGAV\\AVSEQ01.DAT ");
    EXPECT_EQ(VCD_Drive, 'D');
    EXPECT_NE(PSD_File, 0);
    EXPECT_EQ(PBC_Active, 1);
}

// The same Ctrl release gives 8 when sent to the plain command; through the playback-control form
// the caller gets 0.
TEST_F(OpenCDROM, CtrlUnderPlaybackControlOpensTheWholeDiscThroughThePlainProcedure) {
    insert_vcd20();
    PBC_Active = 1;
    EXPECT_EQ(CommandOpenCDROM20(panel, win::WM_LBUTTONUP, win::MK_CONTROL, Over_Open_CDROM), 0);
    EXPECT_EQ(trace().rfind("BN_CDROM+Ctrl (WndProcVCD20)\nBN_CDROM1.0+Ctrl (WndProcVCD)\n", 0), 0u) << trace();
    EXPECT_EQ(VCD_Drive, 0);
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(Disc_Opened, 1);
    EXPECT_EQ(mci().log().at(0), "open cdivideo alias mcidrv ");
}

// The release is passed on without Ctrl, so the plain procedure writes its BN_CDROM line before it
// opens the disc whole. PBC_Active goes from 1 to 0 here, while the plain command alone leaves it
// as it was.
TEST_F(OpenCDROM, ADiscWithoutPlaybackControlUnderPlaybackControlGoesToThePlainProcedure) {
    PBC_Active = 1;
    EXPECT_EQ(CommandOpenCDROM20(panel, win::WM_LBUTTONUP, 0, Over_Open_CDROM), 0);
    EXPECT_EQ(trace().rfind("BN_CDROM1.0 (WndProcVCD20)\nBN_CDROM (WndProcVCD)\nBN_CDROM1.0+Ctrl (WndProcVCD)\n", 0),
              0u)
        << trace();
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(Disc_Opened, 1);
    EXPECT_EQ(headless::cursor(), plat::CursorKind::arrow);
}

TEST_F(OpenCDROM, APlaybackControlDiscWithoutADriverRestoresTheCursor) {
    insert_vcd20();
    // Must come after SetUp, whose system.ini names both drivers. With an empty section the disc
    // is still found but no open command is sent.
    write_system_ini("[MCI]\n");
    EXPECT_EQ(CommandOpenCDROM20(panel, win::WM_LBUTTONUP, 0, Over_Open_CDROM), 0);
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_TRUE(mci().log().empty());
    EXPECT_EQ(headless::cursor(), plat::CursorKind::arrow);
}

TEST_F(OpenCDROM, TheWaitTimerOfPlaybackControlIsStopped) {
    int fired = 0;
    static int* counter;
    counter = &fired;
    // A timer callback is a plain function pointer, so the lambda may not capture; it reaches the
    // local count through the static pointer. At 1000 ms the timer would fire about three times in
    // the 3000 ms run below if the command left it alive.
    win::SetTimer(panel, Timer_VCD20, 1000, [](win::HWND, win::UINT, win::UINT, win::DWORD) { ++*counter; });
    release(win::MK_CONTROL);
    plat::run_for(3000);
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace vtest
