// Opening a file from the dialog or the command line, and the Video CD from the command line:
// the exact commands in order, the video window, and the paths that are quoted or refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/state.h"
#include "commands/commands.h"
#include "media/media.h"
#include "platform/backends/headless/headless.h"
#include "tests/media/media_fixture.h"
#include "disc/disc.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace vtest {
namespace {

namespace headless = plat::headless;

// Drives the player's open commands against a scripted MCI device and compares the command log,
// the player's globals, the message boxes and the windows with what is expected. The fixture's
// answers describe a driver that accepts everything, so a test scripts only the reply or setting
// it wants different and then calls a command. File tests use this class directly, while WholeDisc
// builds on it with the answers for a disc played in the driver's own window. The player's state
// is global, so values a test presets must be in place before the command runs.
class OpenMedia : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // Files open through mpegvideo and whole discs through cdivideo. A test that wants a
        // missing driver writes this section again without the key.
        write_system_ini("[MCI]\ncdaudio=mcicda.drv\nmpegvideo=mpeg.drv\ncdivideo=cdi.drv\n");
        accept_driver();
        // A source rectangle with a size is what makes the player create a video window; tests of
        // sound alone answer "0 0 0 0" instead.
        mci().on("where mcidrv source ", "0 0 352 240");
        mci().on("status mcidrv length ", "61000");
        videos = make_dir("videos");
    }

    // The commands of a file opened from the dialog, from the load on.
    std::vector<std::string> file_commands(const std::string& load_path, win::HWND video) const {
        // The order matters beyond the comparison: tests address entries by position, with the
        // load at 2, the volumes at 5 and 6, and the audio channel at 9. The trailing blanks
        // belong to the commands and are compared too.
        return {"open mpegvideo alias mcidrv ",
                "info mcidrv product",
                "load mcidrv " + load_path + " ",
                "where mcidrv source ",
                "window mcidrv handle " + std::to_string(video) + " ",
                "setaudio mcidrv left volume to 900 ",
                "setaudio mcidrv right volume to 900 ",
                "set mcidrv time format ms",
                "status mcidrv length ",
                "setaudio mcidrv source to stereo ",
                "stop mcidrv ",
                "seek mcidrv to start "};
    }

    // Only the directory is made. The clips named in it never exist on disk, which is enough
    // because the scripted device answers the load.
    std::string videos;
};

TEST_F(OpenMedia, AFileFromTheDialogIsLoadedAndWaitsAtItsStart) {
    headless::script_file_choice(videos + "/clip.mpg");
    EXPECT_EQ(CommandOpenFile(panel), 0);

    ASSERT_NE(hWND_video, 0);
    // The expected list can only be built after the opening, since the window command carries the
    // handle of the window just created.
    EXPECT_THAT(mci().log(), ElementsAreArray(file_commands(videos + "/clip.mpg", hWND_video)));
    EXPECT_EQ(std::string(Current_File), videos + "/clip.mpg");
    EXPECT_EQ(std::string(Last_Directory), videos);
    EXPECT_EQ(File_Loaded, 1);
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(Disc_Opened, 0);
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(Video_Length_ms, 61000);
    EXPECT_THAT(trace(), HasSubstr("video size : (0,0)-(352,240)\n"));
    EXPECT_EQ(current_directory(), program_dir);

    // Centred on the 1024 x 768 screen, the client area at the source size.
    win::RECT r;
    win::GetWindowRect(hWND_video, &r);
    // The source size is centred, not the outer frame: (1024 - 352) / 2 = 336 and (768 - 240) / 2
    // = 264. Centring the 360 wide frame would give 332.
    EXPECT_EQ(r.left, (1024 - 352) / 2);
    EXPECT_EQ(r.top, (768 - 240) / 2);
    // The frame adds 4 on each side, and the height also gains 20 - 1 for the caption, so 352 x
    // 240 becomes 360 x 267 outside.
    EXPECT_EQ(r.right - r.left, 352 + 2 * 4);
    EXPECT_EQ(r.bottom - r.top, 240 + 2 * 4 + 20 - 1);
    EXPECT_TRUE(win::IsWindowVisible(hWND_video));

    ASSERT_EQ(headless::file_requests().size(), 1u);
    const plat::FileChooserRequest& request = headless::file_requests()[0];
    EXPECT_EQ(request.owner, panel);
    // Nothing has been opened yet in this test, so there is no last directory to offer.
    EXPECT_EQ(request.initial_directory, "");
    using Filter = std::pair<std::string, std::string>;
    EXPECT_THAT(request.filters, ElementsAre(Filter{"MPEG Files(*.mpg;*.dat)", "*.mpg;*.dat"},
                                             Filter{"Disc Images(*.cue;*.bin;*.img;*.toc;*.nrg;*.ccd;*.mds;*.mdf;*.iso)",
                                                    "*.cue;*.bin;*.img;*.toc;*.nrg;*.ccd;*.mds;*.mdf;*.iso"},
                                             Filter{"All Files(*.*)", "*.*"}));
}

TEST_F(OpenMedia, TheNextDialogStartsInTheLastDirectory) {
    // One scripted choice serves one dialog; the second call finds none left and counts as
    // cancelled.
    headless::script_file_choice(videos + "/clip.mpg");
    CommandOpenFile(panel);
    CommandOpenFile(panel);  // cancelled
    ASSERT_EQ(headless::file_requests().size(), 2u);
    EXPECT_EQ(headless::file_requests()[1].initial_directory, videos);
}

TEST_F(OpenMedia, ACancelledDialogChangesNothing) {
    // Both paths are preset so that the checks below can tell an untouched value from one that was
    // cleared.
    std::strcpy(Current_File, "/old/clip.mpg");
    std::strcpy(Last_Directory, "/old");
    EXPECT_EQ(CommandOpenFile(panel), 0);
    EXPECT_TRUE(mci().log().empty());
    EXPECT_STREQ(Current_File, "/old/clip.mpg");
    EXPECT_STREQ(Last_Directory, "/old");
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(current_directory(), program_dir);
    EXPECT_TRUE(headless::boxes().empty());
}

// The root is the one directory that already ends in its separator. Joining it with another would
// give "//clip.mpg", and cutting the separator off would leave Last_Directory empty.
TEST_F(OpenMedia, AFileInTheRootGetsNoSecondSeparator) {
    headless::script_file_choice("/clip.mpg");
    CommandOpenFile(panel);
    EXPECT_STREQ(Current_File, "/clip.mpg");
    EXPECT_STREQ(Last_Directory, "/");
    EXPECT_EQ(mci().log().at(2), "load mcidrv /clip.mpg ");
}

TEST_F(OpenMedia, APathWithABlankIsQuoted) {
    const std::string dir = make_dir("my videos");
    headless::script_file_choice(dir + "/summer holiday.mpg");
    CommandOpenFile(panel);
    // The quotes enclose only the path, and the command's closing blank stays outside them.
    EXPECT_EQ(mci().log().at(2), "load mcidrv \"" + dir + "/summer holiday.mpg\" ");
    EXPECT_EQ(std::string(Current_File), dir + "/summer holiday.mpg");  // the path itself stays plain
}

struct RefusedName {
    const char* label;
    std::string name;
    const char* box_says;
};
// Found by GoogleTest through the namespace of the type; a failure then shows the label rather
// than the raw struct.
void PrintTo(const RefusedName& c, std::ostream* os) { *os << c.label; }

class RefusedPaths : public OpenMedia, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(RefusedPaths, AreRefusedWithABoxBeforeAnythingIsSent) {
    std::strcpy(Current_File, "/old/clip.mpg");
    headless::script_file_choice(videos + "/" + GetParam().name);
    EXPECT_EQ(CommandOpenFile(panel), 1);
    // An empty log means the path is checked before the driver is even opened, so a refusal leaves
    // nothing to close.
    EXPECT_TRUE(mci().log().empty());
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_THAT(headless::boxes()[0].text, HasSubstr(GetParam().box_says));
    EXPECT_EQ(headless::boxes()[0].caption, "ERROR");
    EXPECT_STREQ(Current_File, "/old/clip.mpg");
    EXPECT_EQ(File_Loaded, 0);
}

// The length limits count the directory too. The load command adds 12 characters before the path
// and a blank after it, and 255 - 13 = 242. The x name has 219 characters, so the directory with
// its separator must bring 24 to 36 more to land between the two limits; the y name has 254 and
// passes 255 with any directory.
INSTANTIATE_TEST_SUITE_P(
    , RefusedPaths,
    ::testing::Values(RefusedName{"quote", "say \"cheese\".mpg", "double quote or a control character"},
                      RefusedName{"line_break", "two\nlines.mpg", "double quote or a control character"},
                      RefusedName{"bell", "bell\a.mpg", "double quote or a control character"},
                      RefusedName{"tab", "tab\tname.mpg", "double quote or a control character"},
                      // Fits the 256 characters of the path, not the load command.
                      RefusedName{"too_long_for_the_command", std::string(215, 'x') + ".mpg", "longer than 242 characters"},
                      // Does not fit the path itself.
                      RefusedName{"too_long_for_the_path", std::string(250, 'y') + ".mpg", "longer than 255 characters"}));

TEST_F(OpenMedia, AFileWithoutVideoDestroysTheVideoWindow) {
    headless::script_file_choice(videos + "/clip.mpg");
    CommandOpenFile(panel);
    const win::HWND old_video = hWND_video;
    ASSERT_NE(old_video, 0);

    // Empties the log, so that position 0 below is the first command of the second opening.
    mci().clear();
    mci().on("where mcidrv source ", "0 0 0 0");
    headless::script_file_choice(videos + "/song.mpg");
    CommandOpenFile(panel);
    EXPECT_EQ(hWND_video, 0);
    // The window has to be really gone; a cleared hWND_video alone would leave it on the screen.
    EXPECT_FALSE(win::IsWindow(old_video));
    for (const auto& command : mci().log()) EXPECT_THAT(command, ::testing::Not(HasSubstr("window mcidrv handle")));
    // The file before is closed first.
    EXPECT_THAT(mci().log(), ::testing::IsSupersetOf(std::vector<std::string>{"stop mcidrv ", "close mcidrv ", "load mcidrv " + videos + "/song.mpg "}));
    // IsSupersetOf ignores order, so the stop coming first needs a check of its own.
    EXPECT_EQ(mci().log().at(0), "stop mcidrv ");
}

TEST_F(OpenMedia, AFileWithoutVideoOpensNoWindow) {
    mci().on("where mcidrv source ", "0 0 0 0");
    headless::script_file_choice(videos + "/song.mpg");
    CommandOpenFile(panel);
    EXPECT_EQ(hWND_video, 0);
    EXPECT_EQ(File_Loaded, 1);
}

TEST_F(OpenMedia, AnExistingVideoWindowIsKept) {
    headless::script_file_choice(videos + "/clip.mpg");
    CommandOpenFile(panel);
    const win::HWND video = hWND_video;
    // A different source size makes sure that the window is kept even when the new picture does
    // not match it.
    mci().on("where mcidrv source ", "0 0 480 576");
    headless::script_file_choice(videos + "/svcd.mpg");
    CommandOpenFile(panel);
    EXPECT_EQ(hWND_video, video);
}

TEST_F(OpenMedia, AFileTheDriverRefusesIsClosedAgain) {
    // The key is just the beginning of the command, so the refusal applies whatever path follows
    // it.
    mci().on("load mcidrv ", "", win::MCIERR_INVALID_FILE);
    headless::script_file_choice(videos + "/notes.txt");
    EXPECT_EQ(CommandOpenFile(panel), 1);
    // The driver was already open when the load failed, so it is stopped and closed again. Nothing
    // after the load, such as the source query, is sent.
    EXPECT_THAT(mci().log(), ElementsAre("open mpegvideo alias mcidrv ", "info mcidrv product",
                                         "load mcidrv " + videos + "/notes.txt ", "stop mcidrv ", "close mcidrv "));
    EXPECT_THAT(trace(), HasSubstr("*** Load file error.***\n"));
    ASSERT_EQ(headless::boxes().size(), 1u);
    // This caption marks an error reported by the device; the player's own refusals use "ERROR".
    EXPECT_EQ(headless::boxes()[0].caption, "MCI Error");
    EXPECT_EQ(File_Loaded, 0);
}

TEST_F(OpenMedia, NoDriverEndsTheOpening) {
    // Without the mpegvideo key the opening ends before any command goes out, so there is no open
    // to undo.
    write_system_ini("[MCI]\ncdaudio=mcicda.drv\n");
    headless::script_file_choice(videos + "/clip.mpg");
    EXPECT_EQ(CommandOpenFile(panel), 1);
    EXPECT_TRUE(mci().log().empty());
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(headless::boxes()[0].text, "Can't find driver or Driver is used by another program.");
}

struct ChannelCase {
    int16_t channel;
    const char* command;  // null: none
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << "channel" << c.channel; }

class AudioChannelOfAFile : public OpenMedia, public ::testing::WithParamInterface<ChannelCase> {};

// The length query is entry 8, so the channel command, when there is one, is entry 9.
TEST_P(AudioChannelOfAFile, IsSetAfterTheLength) {
    Audio_Channel = GetParam().channel;
    Volume = 450;
    headless::script_file_choice(videos + "/karaoke.dat");
    CommandOpenFile(panel);
    const auto& log = mci().log();
    // Channel 3 sends no command, which shortens the log by one. The assertion also guards the
    // indexing below.
    ASSERT_EQ(log.size(), GetParam().command ? 12u : 11u);
    EXPECT_EQ(log[5], "setaudio mcidrv left volume to 450 ");
    EXPECT_EQ(log[6], "setaudio mcidrv right volume to 450 ");
    EXPECT_EQ(log[8], "status mcidrv length ");
    // With no channel command the stop moves up into its place.
    EXPECT_EQ(log[9], GetParam().command ? GetParam().command : "stop mcidrv ");
}

INSTANTIATE_TEST_SUITE_P(, AudioChannelOfAFile,
                         ::testing::Values(ChannelCase{0, "setaudio mcidrv source to left "},
                                           ChannelCase{1, "setaudio mcidrv source to right "},
                                           ChannelCase{2, "setaudio mcidrv source to stereo "},
                                           ChannelCase{3, nullptr}));

TEST_F(OpenMedia, AFileFromTheCommandLinePlaysAtOnce) {
    std::strcpy(Current_File, "/old/clip.mpg");
    PlayCommandLineFile(panel, "/films/clip.mpg");
    ASSERT_NE(hWND_video, 0);
    std::vector<std::string> expected = file_commands("/films/clip.mpg", hWND_video);
    // Position 9 is the "source to stereo" command. Removing it leaves 11 entries, and the play
    // added next makes 12 again.
    expected.erase(expected.begin() + 9);  // no audio channel command
    expected.push_back("play mcidrv notify");
    EXPECT_THAT(mci().log(), ElementsAreArray(expected));
    // The play command asks for a notification, which has to reach the panel.
    EXPECT_EQ(mci().last_notify_window(), panel);
    EXPECT_EQ(Is_Playing, 1);
    EXPECT_EQ(File_Loaded, 1);
    EXPECT_EQ(PBC_Active, 0);
    // Unlike a file from the dialog, one from the command line leaves the remembered path alone.
    EXPECT_STREQ(Current_File, "/old/clip.mpg");
    EXPECT_THAT(trace(), ::testing::StartsWith("PlayCommandLineFile\n"));
}

TEST_F(OpenMedia, AFileFromTheCommandLineWithAQuoteIsRefused) {
    PlayCommandLineFile(panel, "/films/\"clip\".mpg");
    EXPECT_TRUE(mci().log().empty());
    EXPECT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(File_Loaded, 0);
}

class WholeDisc : public OpenMedia {
protected:
    void SetUp() override {
        OpenMedia::SetUp();
        if (HasFatalFailure()) return;
        // The driver's own window for a whole disc.
        driver_window = win::CreateWindow("Media Test Panel", "driver", win::WS_CAPTION, 0, 0, 360, 267, 0, 0, hInst,
                                          nullptr);
        // MCI replies are text, so the handle is given as a decimal number for the player to
        // convert back.
        mci().on("status mcidrv window handle ", std::to_string(driver_window));
        mci().on("status mcidrv length ", "3000000");
        mci().on("status mcidrv number of tracks", "5");
    }
    win::HWND driver_window = 0;
};

// No disc is inserted here, so no playback control is found and the disc is played as a whole
// through cdivideo.
TEST_F(WholeDisc, TheCommandLinePlaysADiscWithoutPlaybackControlInTheDriversWindow) {
    PlayCommandLineVCD(panel);
    EXPECT_THAT(mci().log(),
                ElementsAre("open cdivideo alias mcidrv ", "info mcidrv product", "status mcidrv window handle ",
                            "setaudio mcidrv left volume to 900 ", "setaudio mcidrv right volume to 900 ",
                            "set mcidrv time format ms", "status mcidrv length ", "status mcidrv number of tracks",
                            "play mcidrv notify"));
    EXPECT_EQ(Disc_Opened, 1);
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(Is_Playing, 1);
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(Video_Length_ms, 3000000);
    // The driver reports 5 tracks and the player keeps 4, one less than the reply.
    EXPECT_EQ(Last_Track, 4);
    // The picture goes to the driver's window, so the player makes none of its own.
    EXPECT_EQ(hWND_video, 0);
    // 50 right of and 100 below the panel's corner, its size its own.
    win::RECT r;
    win::GetWindowRect(driver_window, &r);
    // The panel's corner is at (50, 60), which puts the window at (100, 160). It was created at
    // (0, 0) and hidden, so both its place and its visibility come from the player.
    EXPECT_EQ(r.left, 50 + 50);
    EXPECT_EQ(r.top, 60 + 100);
    EXPECT_EQ(r.right - r.left, 360);
    EXPECT_EQ(r.bottom - r.top, 267);
    EXPECT_TRUE(win::IsWindowVisible(driver_window));
    EXPECT_EQ(headless::cursor(), plat::CursorKind::arrow);
    EXPECT_THAT(trace(), ::testing::StartsWith("PlayCommandLineVCD\n"));
}

TEST_F(WholeDisc, VideoCD1PlaysA20DiscWithoutPlaybackControl) {
    insert_vcd20();
    // The disc is the same as in the next test; this setting alone sends it down the path for a
    // whole disc.
    Force_VCD1 = 1;
    PlayCommandLineVCD(panel);
    EXPECT_EQ(mci().log().at(0), "open cdivideo alias mcidrv ");
    EXPECT_EQ(mci().log().back(), "play mcidrv notify");
    EXPECT_EQ(VCD_Drive, 0);  // not even searched
    EXPECT_EQ(Disc_Opened, 1);
    EXPECT_EQ(PBC_Active, 0);
}

TEST_F(WholeDisc, A20DiscFromTheCommandLineStartsPlaybackControl) {
    insert_vcd20();
    PlayCommandLineVCD(panel);
    // The first list's first item (track 2) is loaded from the disc in D:.
    const auto& log = mci().log();
    ASSERT_GE(log.size(), 4u);
    // Only the opening is compared, as what follows belongs to playback control. The time format
    // is set to sectors before the load, where a plain file gets milliseconds after it.
    EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 4),
                ElementsAre("open mpegvideo alias mcidrv ", "info mcidrv product", "set mcidrv time format sectors ",
                            "load mcidrv D:\\MPEGAV\\AVSEQ01.DAT "));
    EXPECT_EQ(VCD_Drive, 'D');
    EXPECT_EQ(PBC_Active, 1);
    EXPECT_EQ(File_Loaded, 1);
    EXPECT_EQ(headless::cursor(), plat::CursorKind::arrow);
}

TEST_F(WholeDisc, A20DiscWithoutADriverLeavesPlaybackControlOff) {
    insert_vcd20();
    // Removes both video drivers while the disc stays in the drive, so only the opening of the
    // driver can fail.
    write_system_ini("[MCI]\n");
    PlayCommandLineVCD(panel);
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_TRUE(mci().log().empty());
    EXPECT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(headless::cursor(), plat::CursorKind::arrow);
}

TEST_F(WholeDisc, NoWindowHandleFromTheDriverIsReportedAndCloses) {
    mci().on("status mcidrv window handle ", "", win::MCIERR_UNSUPPORTED_FUNCTION);
    PlayCommandLineVCD(panel);
    // Nothing has started yet, so the driver is closed without a stop, and no volume, length or
    // play command follows.
    EXPECT_THAT(mci().log(), ElementsAre("open cdivideo alias mcidrv ", "info mcidrv product",
                                         "status mcidrv window handle ", "close mcidrv "));
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(headless::boxes()[0].text, "Get Video Window Handle Error.");
    EXPECT_EQ(headless::boxes()[0].caption, "ERROR");
    EXPECT_EQ(headless::boxes()[0].flags, win::MB_ICONHAND);
    EXPECT_EQ(Disc_Opened, 0);
}

class WholeDiscRefusals : public WholeDisc, public ::testing::WithParamInterface<const char*> {};

TEST_P(WholeDiscRefusals, ARefusedCommandClosesTheDisc) {
    mci().on(GetParam(), "", win::MCIERR_HARDWARE);
    PlayCommandLineVCD(panel);
    const auto& log = mci().log();
    ASSERT_GE(log.size(), 2u);
    // The refused command must be the last one before the close, which shows that the sequence
    // ends at the first error.
    EXPECT_EQ(log[log.size() - 2], GetParam());
    EXPECT_EQ(log.back(), "close mcidrv ");
    EXPECT_EQ(Disc_Opened, 0);
    EXPECT_EQ(Is_Playing, 0);
}

// Test names may hold only letters, digits and underscores, so the commands are converted: "play
// mcidrv notify" becomes "play_mcidrv_notify".
INSTANTIATE_TEST_SUITE_P(, WholeDiscRefusals,
                         ::testing::Values("setaudio mcidrv right volume to 900 ", "set mcidrv time format ms",
                                           "status mcidrv length ", "status mcidrv number of tracks",
                                           "play mcidrv notify"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return case_name(info.param); });

TEST(QuotePathForMCI, QuotesOnlyWhatNeedsIt) {
    // This test has no fixture, so it installs the headless platform itself; the boxes counted at
    // the end are recorded there.
    plat::headless::install();
    char out[64];
    EXPECT_TRUE(QuotePathForMCI(0, "/films/clip.mpg", out, sizeof out));
    EXPECT_STREQ(out, "/films/clip.mpg");
    EXPECT_TRUE(QuotePathForMCI(0, "/my films/clip.mpg", out, sizeof out));
    EXPECT_STREQ(out, "\"/my films/clip.mpg\"");
    // A backslash or a drive colon needs no quotes; a blank does.
    EXPECT_TRUE(QuotePathForMCI(0, "E:\\MPEGAV\\AVSEQ01.DAT", out, sizeof out));
    EXPECT_STREQ(out, "E:\\MPEGAV\\AVSEQ01.DAT");
    // Exactly full, and one over: refused whole, never cut.
    EXPECT_TRUE(QuotePathForMCI(0, std::string(63, 'a').c_str(), out, sizeof out));
    // 63 characters and the terminator fill the 64 bytes exactly; 64 characters would need 65.
    EXPECT_FALSE(QuotePathForMCI(0, std::string(64, 'a').c_str(), out, sizeof out));
    // The quotes count as well: 61 letters and a blank make 62, two quotes make 64, and the
    // terminator is one too many.
    EXPECT_FALSE(QuotePathForMCI(0, (std::string(61, 'a') + " ").c_str(), out, sizeof out));
    // A refusal leaves an empty string, so a caller cannot pick up a cut path or the result of an
    // earlier call.
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(QuotePathForMCI(0, "a\x7f", out, sizeof out));
    EXPECT_FALSE(QuotePathForMCI(0, "", out, sizeof out));
    // One box for each of the four refusals: too long, too long once quoted, the control character
    // 0x7f, and the empty path.
    EXPECT_EQ(plat::headless::boxes().size(), 4u);
}

}  // namespace
}  // namespace vtest
