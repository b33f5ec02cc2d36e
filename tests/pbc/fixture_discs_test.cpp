// Playback control on the fixture discs with the real MPEG driver, the real CD audio device and
// the real clock: the disc opened with the Open CDROM command, the menu on the screen, a typed
// number, a click on an area, Return, the walk from list to list, an auto-pause point, a CD
// audio item.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "commands/commands.h"
#include "media/media.h"
#include "pbc/pbc.h"
#include "platform/audio_out.h"
#include "platform/backend.h"
#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"
#include "platform/host.h"
#include "platform/mci_device.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

class FixtureDiscTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        plat::headless::use_real_clock(true);
        ResetPlayerState();
        ResetDiscState();
        plat::unmount_all();
        // Our own MPEG driver, registered the way the player registers it.
        const std::string drv = windir + "/TAVEN32.DRV";
        vtest::write_file(drv, "driver");
        WritePrivateProfileString("MCI", "DUZIRadade", drv.c_str(), "system.ini");
        WritePrivateProfileString("MCI", "DODEdevav", (drv + " CDI/VCD").c_str(), "system.ini");
        std::snprintf(Program_Directory, sizeof Program_Directory, "%s", windir.c_str());

        WNDCLASS panel_class;
        panel_class.lpfnWndProc = WndProcVCD;
        panel_class.lpszClassName = "VCD Vornet";
        RegisterClass(&panel_class);
        PBC_Active = 1;  // the panel's creation needs no skin here
        hWND_panel = panel = CreateWindow("VCD Vornet", "VCD Vornet", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, 0, nullptr);
        InitVideoWindowClass(panel);
        Direct_Driver = 1;
        Screen_Width = 1024;
        Screen_Height = 768;
        Metric_CXFrame = Metric_CYFrame = 4;
        Metric_CYCaption = 20;
        lpfnTimerProcNumber = MakeProcInstance(TimerProcNumber, hInst);
        lpfnTimerProcAccessPSD = MakeProcInstance(TimerProcAccessPSD, hInst);
        lpfnTimerProcAccessItem = MakeProcInstance(TimerProcAccessItem, hInst);
        lpfnTimerProcSelectionTimeOut = MakeProcInstance(TimerProcSelectionTimeOut, hInst);
        lpfnTimerProcAutoPause = MakeProcInstance(TimerProcAutoPause, hInst);
        plat::headless_clear_played_samples();
    }
    void TearDown() override {
        CloseDriver(panel);
        plat::close_all_mci_devices();
        ResetPlayerState();
        ResetDiscState();
        plat::unmount_all();
        PlatformTest::TearDown();
    }

    // Mounts a fixture disc and opens it with the Open CDROM button, as the user does.
    bool Open(const std::string& name) {
        const char* dir = std::getenv("VORNET_FIXTURES");
        const std::string path = std::string(dir ? dir : "") + "/" + name;
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "fixture missing: " << path;
            return false;
        }
        const plat::MountResult r = plat::mount_source(path);
        if (!r) {
            ADD_FAILURE() << r.error;
            return false;
        }
        letter = r.letter();
        InitDiscAccess();
        CommandOpenCDROM20(panel, WM_LBUTTONUP, 0, 0);
        EXPECT_EQ(PBC_Active, 1) << trace();
        return PBC_Active == 1;
    }
    // Runs the loop until the condition holds or the time is up.
    bool RunUntil(const std::function<bool()>& done, std::uint32_t timeout_ms) {
        const std::uint32_t end = plat::now_ms() + timeout_ms;
        while (!done()) {
            if (static_cast<std::int32_t>(end - plat::now_ms()) <= 0) return false;
            plat::run_for(10);
        }
        return true;
    }
    std::string Playing(const std::string& file) { return std::string(1, letter) + ":\\" + file; }
    bool Loaded(const std::string& file) { return Playing(file) == Current_File && Is_Playing == 1; }
    void Type(char c) {
        plat::headless::type(panel, c);
        plat::run_pending();
    }
    // Whether the picture in the video window is more than one flat colour.
    bool PictureShown() {
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        if (!hWND_video || !plat::read_client_pixels(hWND_video, px, w, h) || px.empty()) return false;
        for (std::uint32_t p : px)
            if ((p & 0xFFFFFF) != (px[0] & 0xFFFFFF)) return true;
        return false;
    }

    HWND panel = 0;
    char letter = 0;
};

TEST_F(FixtureDiscTest, TheDemoMenuANumberAClickAndReturn) {
    ASSERT_TRUE(Open("demo.cue"));
    // The menu: its still picture sequence plays in the video window.
    EXPECT_EQ(PSD.type, PSD_SELECTION_LIST);
    EXPECT_TRUE(Loaded("SEGMENT\\ITEM0001.DAT")) << Current_File;
    ASSERT_NE(hWND_video, 0);
    EXPECT_TRUE(RunUntil([&] { return PictureShown(); }, 3000));

    // A typed number enters its list.
    Type('2');
    EXPECT_TRUE(RunUntil([&] { return Loaded("MPEGAV\\AVSEQ02.DAT"); }, 1000)) << Current_File;
    // R returns to the menu.
    Type('r');
    EXPECT_TRUE(RunUntil([&] { return Loaded("SEGMENT\\ITEM0001.DAT"); }, 1000)) << Current_File;

    // A click in the middle of the fourth selection's area (133,110)-(245,200), through the
    // video window's real size.
    RECT client;
    GetClientRect(hWND_video, &client);
    const int x = (133 + 245) / 2 * client.right / 255, y = (110 + 200) / 2 * client.bottom / 255;
    plat::headless::click(hWND_video, x, y);
    EXPECT_TRUE(RunUntil([&] { return Loaded("MPEGAV\\AVSEQ04.DAT"); }, 1000)) << Current_File << "\n" << trace();

    // The item plays to its end, and after the list's wait of a second the next list follows.
    const std::uint32_t t0 = plat::now_ms();
    EXPECT_TRUE(RunUntil([&] { return Loaded("MPEGAV\\AVSEQ01.DAT"); }, 8000)) << Current_File;
    EXPECT_GE(plat::now_ms() - t0, 3000u);
    EXPECT_NE(trace().find("MCI_NOTIFY_SUCCESSFUL\n  Play List - wait for timer - 1 sec.\n"), std::string::npos);
    EXPECT_EQ(PBC_Active, 1);
}

TEST_F(FixtureDiscTest, ASuperVideoCdMenuANumberAClickAndReturn) {
    ASSERT_TRUE(Open("svcd_menu.cue"));
    EXPECT_EQ(PSD.type, PSD_SELECTION_LIST);
    EXPECT_TRUE(Loaded("SEGMENT\\ITEM0001.MPG")) << Current_File;
    // The same trace texts, with the disc's own file names.
    EXPECT_NE(trace().find("    pin = 1000 => " + Playing("SEGMENT\\ITEM0001.MPG") + "\n"), std::string::npos) << trace();
    ASSERT_NE(hWND_video, 0);
    EXPECT_TRUE(RunUntil([&] { return PictureShown(); }, 3000));
    Type('2');
    EXPECT_TRUE(RunUntil([&] { return Loaded("MPEG2\\AVSEQ02.MPG"); }, 1000)) << Current_File;
    EXPECT_TRUE(RunUntil([&] { return PictureShown(); }, 3000));
    Type('r');
    EXPECT_TRUE(RunUntil([&] { return Loaded("SEGMENT\\ITEM0001.MPG"); }, 1000)) << Current_File;
    // A click in the first selection's area (10,20)-(117,127).
    RECT client;
    GetClientRect(hWND_video, &client);
    plat::headless::click(hWND_video, 63 * client.right / 255, 73 * client.bottom / 255);
    EXPECT_TRUE(RunUntil([&] { return Loaded("MPEG2\\AVSEQ01.MPG"); }, 1000)) << Current_File << "\n" << trace();
}

TEST_F(FixtureDiscTest, TheMenuOfADiscWithABinPerTrack) {
    ASSERT_TRUE(Open("demo_tracks/demo.cue"));
    EXPECT_TRUE(Loaded("SEGMENT\\ITEM0001.DAT")) << Current_File;
    EXPECT_TRUE(RunUntil([&] { return PictureShown(); }, 3000));
    Type('3');
    EXPECT_TRUE(RunUntil([&] { return Loaded("MPEGAV\\AVSEQ03.DAT"); }, 1000)) << Current_File;
    EXPECT_TRUE(RunUntil([&] { return PictureShown(); }, 3000));
}

// Disc images opened from the desktop: chosen in the Open File dialog (its second filter) or
// dropped on a window, with Ctrl held played whole; one box naming an image that cannot play.
class OpenImageTest : public FixtureDiscTest {
protected:
    void SetUp() override {
        FixtureDiscTest::SetUp();
        PBC_Active = 0;
        InitDiscAccess();
        plat::headless::clear_boxes();
    }
    void TearDown() override {
        plat::headless::set_key_down(VK_CONTROL, false);
        FixtureDiscTest::TearDown();
    }
    static std::string Fixture(const std::string& name) {
        const char* dir = std::getenv("VORNET_FIXTURES");
        return std::string(dir ? dir : "") + "/" + name;
    }
    std::string OneBox() {
        const auto& b = plat::headless::boxes();
        if (b.size() != 1) return "boxes: " + std::to_string(b.size());
        return b[0].caption + ": " + b[0].text;
    }
};

TEST_F(OpenImageTest, ACueChosenInTheOpenFileDialogPlaysWithItsMenu) {
    plat::headless::script_file_choice(Fixture("demo_tracks/demo.cue"));
    RunCommand(BTN_OPEN_FILE, panel);
    ASSERT_FALSE(plat::headless::file_requests().empty());
    const auto& filters = plat::headless::file_requests().back().filters;
    ASSERT_GE(filters.size(), 2u);
    EXPECT_EQ(filters[0].first, "MPEG Files(*.mpg;*.dat)");
    EXPECT_EQ(filters[1].second, "*.cue;*.bin;*.img;*.toc;*.nrg;*.ccd;*.mds;*.mdf;*.iso");
    letter = 'D';
    EXPECT_EQ(PBC_Active, 1) << trace();
    EXPECT_TRUE(Loaded("SEGMENT\\ITEM0001.DAT")) << Current_File;
    Type('2');
    EXPECT_TRUE(RunUntil([&] { return Loaded("MPEGAV\\AVSEQ02.DAT"); }, 1000)) << Current_File;
    EXPECT_TRUE(plat::headless::boxes().empty()) << OneBox();
}

TEST_F(OpenImageTest, WithCtrlHeldTheImagePlaysWhole) {
    plat::headless::script_file_choice(Fixture("svcd_menu.cue"));
    plat::headless::set_key_down(VK_CONTROL, true);
    RunCommand(BTN_OPEN_FILE, panel);
    EXPECT_EQ(PBC_Active, 0) << trace();
    EXPECT_EQ(Disc_Opened, 1) << trace();
    EXPECT_TRUE(plat::headless::boxes().empty()) << OneBox();
}

TEST_F(OpenImageTest, AnImageDroppedOnTheVideoWindowOrThePanelOpensAsChosen) {
    // The chosen image comes first, though another Video CD sits at a lower letter.
    ASSERT_TRUE(plat::mount_source(Fixture("cdda.cue")));
    InitDiscAccess();
    plat::input_drop(panel, Fixture("svcd_menu.cue"));
    plat::run_pending();
    letter = 'E';
    EXPECT_EQ(PBC_Active, 1) << trace();
    EXPECT_TRUE(Loaded("SEGMENT\\ITEM0001.MPG")) << Current_File;
    ASSERT_NE(hWND_video, 0);
    // An MPEG file dropped on the video window is loaded as Open File loads it.
    plat::input_drop(hWND_video, Fixture("mpeg1_sine.mpg"));
    plat::run_pending();
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(File_Loaded, 1);
    EXPECT_EQ(Current_File, Fixture("mpeg1_sine.mpg"));
    EXPECT_TRUE(plat::headless::boxes().empty()) << OneBox();
}

TEST_F(OpenImageTest, AnImageThatCannotPlayGetsOneBoxNamingIt) {
    const std::string dir = testing::TempDir() + "vornet-open-image";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/audio.bin", std::ios::binary) << std::string(2352 * 300, '\0');
    std::ofstream(dir + "/audio.cue") << "FILE \"audio.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    std::ofstream(dir + "/gone.cue") << "FILE \"gone.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n";
    // A data CD: an ISO 9660 volume with no Video CD files in it.
    std::ofstream(dir + "/data.iso", std::ios::binary)
        << std::string(2048 * 16, '\0') + "\x01" "CD001\x01" + std::string(2048 * 20 - 7, '\0');
    const struct {
        std::string image;
        std::string box;
    } cases[] = {
        {dir + "/audio.cue", "ERROR: " + dir + "/audio.cue: an audio CD (1 track), not a Video CD"},
        {dir + "/gone.cue", "ERROR: " + dir + "/gone.cue: the data file \"gone.bin\" named by the cue sheet is missing"},
        {dir + "/data.iso", "ERROR: " + dir + "/data.iso: a data CD without Video CD files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        plat::headless::clear_boxes();
        plat::input_drop(panel, c.image);
        plat::run_pending();
        EXPECT_EQ(OneBox().rfind(c.box, 0), 0u) << OneBox();
        EXPECT_EQ(PBC_Active, 0);
        EXPECT_EQ(Disc_Opened, 0);
    }
}

TEST_F(OpenImageTest, VideoCdOnTheCommandLineWithoutADisc) {
    PlayCommandLineVCD(panel);
    EXPECT_EQ(OneBox(), "MCI Error: There is no Video CD in the CD-ROM drives.");
    // A named image that did not mount: its own line.
    plat::headless::clear_boxes();
    plat::mount_source(Fixture("nothing-here.cue"));
    PlayCommandLineVCD(panel);
    EXPECT_EQ(OneBox(), "ERROR: " + Fixture("nothing-here.cue") + ": no such file or device");
    // A named image that is an audio CD: said so.
    plat::headless::clear_boxes();
    plat::unmount_all();
    const std::string dir = testing::TempDir() + "vornet-command-line-audio";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/cd.bin", std::ios::binary) << std::string(2352 * 300, '\1');
    std::ofstream(dir + "/cd.cue") << "FILE \"cd.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                      "TRACK 02 AUDIO\nINDEX 01 00:02:00\n";
    ASSERT_TRUE(plat::mount_source(dir + "/cd.cue"));
    ScanCDROMDrives();
    PlayCommandLineVCD(panel);
    EXPECT_EQ(OneBox(), "ERROR: " + dir + "/cd.cue: an audio CD (2 tracks), not a Video CD");
}

TEST_F(FixtureDiscTest, AnAutoPausePointWaitsAndTheWalkEndsAtTheEndList) {
    ASSERT_TRUE(Open("autopause.cue"));
    EXPECT_TRUE(Loaded("MPEGAV\\AVSEQ01.DAT")) << Current_File;
    ASSERT_TRUE(RunUntil([] { return Is_Paused == 1; }, 4000)) << trace();
    const std::uint32_t paused_at = plat::now_ms();
    EXPECT_NE(trace().find("MCI_NOTIFY_AUTO_PAUSE\n"), std::string::npos);
    ASSERT_TRUE(RunUntil([] { return Is_Playing == 1; }, 4000));
    EXPECT_NEAR(static_cast<double>(plat::now_ms() - paused_at), 2000.0, 300.0);
    EXPECT_NE(trace().find("resume mcidrv notify "), std::string::npos);
    // The rest of the track, then the end list: nothing more plays, the disc stays open.
    ASSERT_TRUE(RunUntil([] { return PSD.type == PSD_END_LIST; }, 5000)) << trace();
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(PBC_Active, 1);
    EXPECT_NE(PSD_File, 0);
}

TEST_F(FixtureDiscTest, ACDAudioItemPlaysThroughCdda) {
    ASSERT_TRUE(Open("cdda.cue"));
    EXPECT_TRUE(Loaded("MPEGAV\\AVSEQ01.DAT")) << Current_File;
    // Next goes on to the list whose item is the audio track.
    plat::headless_clear_played_samples();
    Type('n');
    EXPECT_EQ(CDDA_Opened, 1) << trace();
    EXPECT_EQ(PlayItemFile.kind, ITEM_CDDA);
    EXPECT_EQ(Is_Playing, 1);
    EXPECT_NE(trace().find("play cdda from 3 notify \n"), std::string::npos) << trace();
    // Its end closes cdda and the walk reaches the end list.
    ASSERT_TRUE(RunUntil([] { return PSD.type == PSD_END_LIST; }, 6000)) << trace();
    EXPECT_EQ(CDDA_Opened, 0);
    EXPECT_NE(trace().find("\nMCI> close cdda \n"), std::string::npos);
    // The tone reached the sound sink: 1 kHz on the left.
    const std::vector<std::int16_t> s = plat::headless_played_samples();
    ASSERT_GT(s.size(), 44100u);
    long first = -1, last = -1, crossings = 0;
    for (std::size_t i = 2; i < s.size(); i += 2) {
        if (s[i - 2] < 0 && s[i] >= 0) {
            if (first < 0) first = static_cast<long>(i / 2);
            else ++crossings;
            last = static_cast<long>(i / 2);
        }
    }
    ASSERT_GT(last, first);
    EXPECT_NEAR(static_cast<double>(crossings) * 44100 / static_cast<double>(last - first), 1000.0, 20.0);
}

}  // namespace
