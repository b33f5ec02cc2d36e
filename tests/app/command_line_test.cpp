// The command line: the keywords in any case, a file looked for where the user started the
// player, a name with blanks kept whole, and what is silently ignored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/state.h"
#include "media/media.h"
#include "platform/backends/headless/headless.h"
#include "tests/media/media_fixture.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace vtest {
namespace {

namespace headless = plat::headless;

// Three directories are kept apart here: the start directory, the program directory and, as the
// process's current one, the Windows directory. The path in the logged load command therefore
// tells which of them a name was resolved against. The tests call CheckCommandLine and then read
// the MCI log, the trace and the message boxes.
class CommandLine : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        write_system_ini("[MCI]\nmpegvideo=mpeg.drv\ncdivideo=cdi.drv\n");
        accept_driver();
        mci().on("where mcidrv source ", "0 0 352 240");
        start_dir = make_dir("home");
        SetStartDirectory(start_dir.c_str());
        // The user's shell is somewhere else again: only the start directory counts.
        ASSERT_EQ(::chdir(windir.c_str()), 0);
    }

    // The "load mcidrv " command sent, or "" when none.
    std::string load_command() {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. The first match wins.
        for (const auto& c : mci().log())
            if (c.rfind("load mcidrv ", 0) == 0) return c;
        return "";
    }
    bool opened_whole_disc() {
        // The driver check opens mpegvideo under the same alias, so the device name has to be
        // compared too.
        for (const auto& c : mci().log())
            if (c == "open cdivideo alias mcidrv ") return true;
        return false;
    }

    std::string start_dir;
};

TEST_F(CommandLine, MakesTheProgramDirectoryCurrentAndChecksTheDriver) {
    CheckCommandLine(panel, "");
    // SetUp left the Windows directory current, so the call itself must have made the change.
    EXPECT_EQ(current_directory(), program_dir);
    EXPECT_STREQ(Program_Directory, program_dir.c_str());
    EXPECT_EQ(Program_Drive, 0);  // one file system, no drive letters
    EXPECT_EQ(trace(), "CheckCommandLine\nVirtualInstallMCIDriver\nopen mpegvideo alias mcidrv <--- This Driver OK!\n");
    // These three commands are the driver check alone. AMissingFileLeavesThePlayerIdleWithoutABox
    // counts on the same number.
    EXPECT_EQ(mci().log().size(), 3u);
    EXPECT_EQ(Force_VCD1, 0);
}

struct KeywordCase {
    // With \x1f in the line, that character ends each argument and blanks belong to the name.
    // Without it, blanks separate the words.
    const char* line;
    bool plays_disc;
    int16_t force_vcd1;
    const char* traced;  // the words as traced
};
// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so it
// has to stay in the namespace of KeywordCase. The added word tells a line ending in \x1f from the
// plain one.
void PrintTo(const KeywordCase& c, std::ostream* os) {
    std::string line = c.line;
    if (!line.empty() && line.back() == '\x1f') line += "arguments";
    *os << case_name(line);
}

class Keywords : public CommandLine, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(Keywords, AreRecognisedInAnyCase) {
    // 7 is neither of the expected values, so a case that expects 0 also proves that the variable
    // was written.
    Force_VCD1 = 7;  // whatever it was
    CheckCommandLine(panel, GetParam().line);
    EXPECT_EQ(opened_whole_disc(), GetParam().plays_disc);
    EXPECT_EQ(Force_VCD1, GetParam().force_vcd1);
    // The expected text starts with the end of the driver check's line, so the words must be
    // traced directly after it. Two words are traced: an absent second one leaves just the blank,
    // and a third, as in "VIDEOCD 1 extra", is not shown.
    EXPECT_THAT(trace(), HasSubstr(std::string("<--- This Driver OK!\n") + GetParam().traced));
    EXPECT_TRUE(headless::boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(, Keywords,
                         ::testing::Values(KeywordCase{"VIDEOCD", true, 0, "VIDEOCD \n"},
                                           KeywordCase{"videocd", true, 0, "videocd \n"},
                                           KeywordCase{"VideoCD1", true, 1, "VideoCD1 \n"},
                                           KeywordCase{"VIDEOCD1\x1f", true, 1, "VIDEOCD1 \n"},
                                           // The 1 is an ignored second word.
                                           KeywordCase{"VIDEOCD 1", true, 0, "VIDEOCD 1\n"},
                                           KeywordCase{"  VIDEOCD   1  extra", true, 0, "VIDEOCD 1\n"},
                                           // Not a keyword: tried as a file, which is not there.
                                           KeywordCase{"VIDEOCD2", false, 0, "VIDEOCD2 \n"}));

// The same disc goes two ways: VIDEOCD loads the first track's file with playback control on,
// while VIDEOCD1 opens the whole disc with it off.
TEST_F(CommandLine, VideoCDPlaysA20DiscUnderPlaybackControl) {
    insert_vcd20();
    CheckCommandLine(panel, "VIDEOCD\x1f");
    EXPECT_FALSE(opened_whole_disc());
    EXPECT_EQ(load_command(), "load mcidrv D:\\MPEGAV\\AVSEQ01.DAT ");
    EXPECT_EQ(PBC_Active, 1);
}

TEST_F(CommandLine, AKeywordIsNotTakenForAFileOfThatName) {
    // The file lies where a relative name would be found, so the test fails if the file search
    // ever comes before the keywords.
    make_file(start_dir + "/videocd");
    CheckCommandLine(panel, "videocd\x1f");
    EXPECT_TRUE(opened_whole_disc());
    EXPECT_EQ(load_command(), "");
}

TEST_F(CommandLine, VideoCD1PlaysA20DiscWithoutPlaybackControl) {
    insert_vcd20();
    CheckCommandLine(panel, "VIDEOCD1\x1f");
    EXPECT_TRUE(opened_whole_disc());
    EXPECT_EQ(PBC_Active, 0);
    EXPECT_EQ(Disc_Opened, 1);
}

TEST_F(CommandLine, ARelativeNameIsFoundWhereTheUserStarted) {
    make_file(start_dir + "/clip.mpg");
    make_file(program_dir + "/clip.mpg");  // the start directory comes first
    CheckCommandLine(panel, "clip.mpg\x1f");
    EXPECT_EQ(load_command(), "load mcidrv " + start_dir + "/clip.mpg ");
    // The blank before the line end belongs to the empty second word; the first word is traced
    // with its directory already added.
    EXPECT_THAT(trace(), HasSubstr("\n" + start_dir + "/clip.mpg \nPlayCommandLineFile\n"));
    EXPECT_EQ(Is_Playing, 1);
    EXPECT_EQ(current_directory(), program_dir);
}

TEST_F(CommandLine, WithoutAStartDirectoryTheCurrentOneAtTheStartCounts) {
    // SetUp made the Windows directory current, and that is the one expected here. It has to be
    // taken before the call makes the program directory current.
    SetStartDirectory(nullptr);
    make_file(windir + "/clip.mpg");
    CheckCommandLine(panel, "clip.mpg\x1f");
    EXPECT_EQ(load_command(), "load mcidrv " + windir + "/clip.mpg ");
}

// The name is not in the start directory, so no path is put in front of it. It can still be
// opened, because the program directory is current by then.
TEST_F(CommandLine, ANameOnlyInTheProgramDirectoryGoesOnAsTyped) {
    make_file(program_dir + "/demo.mpg");
    CheckCommandLine(panel, "demo.mpg");
    EXPECT_EQ(load_command(), "load mcidrv demo.mpg ");
}

TEST_F(CommandLine, AnAbsoluteNameIsUsedAsItIs) {
    const std::string clip = make_file(windir + "/films/clip.dat");
    CheckCommandLine(panel, (clip + "\x1f").c_str());
    EXPECT_EQ(load_command(), "load mcidrv " + clip + " ");
}

// The path goes into the MCI command in double quotes because of its blank, but into the trace
// without them. The second argument is traced and not opened.
TEST_F(CommandLine, OneArgumentWithBlanksStaysOneFileName) {
    make_file(start_dir + "/summer holiday.mpg");
    CheckCommandLine(panel, "summer holiday.mpg\x1f--ignored\x1f");
    EXPECT_EQ(load_command(), "load mcidrv \"" + start_dir + "/summer holiday.mpg\" ");
    EXPECT_THAT(trace(), HasSubstr(start_dir + "/summer holiday.mpg --ignored\n"));
}

TEST_F(CommandLine, ABlankSeparatedLineIsCutAtTheBlank) {
    make_file(start_dir + "/summer holiday.mpg");
    // Both files exist, so loading "summer" shows that the whole line is not tried as a name
    // first.
    make_file(start_dir + "/summer");
    CheckCommandLine(panel, "summer holiday.mpg");
    EXPECT_EQ(load_command(), "load mcidrv " + start_dir + "/summer ");
}

// The words arrive already split, so a blank inside the first one survives without any \x1f.
TEST_F(CommandLine, CheckCommandLineWordsTakesTheArgumentsAsTheyAre) {
    make_file(start_dir + "/a b.mpg");
    CheckCommandLineWords(panel, {"a b.mpg", "second"});
    EXPECT_EQ(load_command(), "load mcidrv \"" + start_dir + "/a b.mpg\" ");
}

TEST_F(CommandLine, AMissingFileLeavesThePlayerIdleWithoutABox) {
    CheckCommandLine(panel, "nothere.mpg\x1f");
    EXPECT_EQ(load_command(), "");
    EXPECT_EQ(mci().log().size(), 3u);  // the driver check only
    EXPECT_TRUE(headless::boxes().empty());
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_TRUE(win::IsWindowVisible(panel));
}

TEST_F(CommandLine, ADirectoryIsNotAFileToPlay) {
    // start_dir was made as "home", so this directory lies inside it and the name does exist
    // there.
    make_dir("home/folder");
    CheckCommandLine(panel, "folder\x1f");
    EXPECT_EQ(load_command(), "");
    EXPECT_TRUE(headless::boxes().empty());
}

// The command puts a name with blanks in double quotes, so a quote within the name would end it
// early. Unlike a missing file, this one exists, and the user is told why it does not play.
TEST_F(CommandLine, AnExistingFileWhoseNameCannotBePassedIsRefusedWithABox) {
    make_file(start_dir + "/say \"cheese\".mpg");
    CheckCommandLine(panel, "say \"cheese\".mpg\x1f");
    EXPECT_EQ(load_command(), "");
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_THAT(headless::boxes()[0].text, HasSubstr("double quote"));
}

TEST_F(CommandLine, ANameTooLongForItsBufferIsRefusedNotCut) {
    // Two levels of 120 characters keep each component below the usual limit of 255 for a single
    // name, while the whole path passes it.
    const std::string dir = make_dir(std::string(120, 'd') + "/" + std::string(120, 'e'));
    const std::string clip = make_file(dir + "/clip.mpg");
    // The total depends on the length of the test's own root directory. With a short path the
    // refusal below would not be tested at all.
    ASSERT_GT(clip.size(), 255u);
    CheckCommandLine(panel, (clip + "\x1f").c_str());
    EXPECT_EQ(load_command(), "");
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_THAT(headless::boxes()[0].text, HasSubstr("longer than 255 characters"));
}

}  // namespace
}  // namespace vtest
