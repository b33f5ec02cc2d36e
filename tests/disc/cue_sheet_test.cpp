// The cue sheet reader: what it accepts, and a clear reason for everything it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/cdrom.h"
#include "platform/cdrom/cue_sheet.h"

namespace {

std::string Tracks(int n) {
    std::string s = "FILE \"x.bin\" BINARY\n";
    for (int t = 1; t <= n; ++t) {
        char line[80];
        std::snprintf(line, sizeof line, "TRACK %02d AUDIO\nINDEX 01 %02d:00:00\n", t, t - 1);
        s += line;
    }
    return s;
}

// Matching a part of the text leaves the wording free to change around it, while the cases that
// include a line number fix that too.
struct BadCue {
    const char* name;
    std::string text;
    const char* reason;  // a part of the error text
};
void PrintTo(const BadCue& c, std::ostream* os) { *os << c.name; }

class CueRefused : public testing::TestWithParam<BadCue> {};

TEST_P(CueRefused, WithAReason) {
    plat::CueSheet sheet;
    std::string error;
    // The data file is said to be 200 minutes long. That holds the starts of all 101 generated
    // tracks, so those sheets fail on the track number, and it is short enough for the index at
    // minute 250 to lie past the end.
    EXPECT_FALSE(plat::parse_cue_sheet(GetParam().text, 200 * 60 * 75, sheet, error));
    // The whole error is printed on failure, as the position alone would not show which other
    // reason was given.
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    BadSheets, CueRefused,
    testing::Values(
        BadCue{"Track100", Tracks(100), "line 200: track number above 99"},
        BadCue{"Track101", Tracks(101), "track number above 99"},
        BadCue{"FileWithoutTrack", "FILE \"x.bin\" BINARY\n", "no TRACK"},
        BadCue{"NoFile", "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n", "TRACK before FILE"},
        BadCue{"IndexBeforeTrack", "FILE \"x.bin\" BINARY\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n", "line 2: INDEX before TRACK"},
        BadCue{"TrackWithoutMode", "FILE \"x.bin\" BINARY\nTRACK 01\nINDEX 01 00:00:00\n", "TRACK without a mode"},
        BadCue{"LongFileName", "FILE \"" + std::string(5000, 'a') + ".bin\" BINARY\n", "longer than 1024"},
        BadCue{"IndexBackwards",
               "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:10:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
               "index time goes backwards"},
        BadCue{"IndexPastTheEnd", "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 250:00:00\n",
               "past the end of the data file"},
        BadCue{"TrackGap", "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n",
               "track 3 where track 2 was due"},
        BadCue{"NoIndex01", "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n", "has no INDEX 01"},
        BadCue{"TwoFiles", "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"y.bin\" BINARY\n",
               "line 4: the file \"y.bin\" holds no track"},
        BadCue{"SameFileTwice",
               "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"x.bin\" BINARY\nTRACK 02 AUDIO\n",
               "line 4: the file \"x.bin\" is named twice"},
        BadCue{"MixedSectorSizesInOneFile",
               "FILE \"x.bin\" BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\nTRACK 02 MODE2/2352\nINDEX 01 00:10:00\n",
               "line 4: track 2 stores MODE2/2352 sectors in \"x.bin\", which holds MODE2/2336 ones"},
        BadCue{"ControlBytesEscaped", "FILE \"x.bin\" BINARY\nTRACK 01 \x1b[2J\n", "mode \\e[2J is not supported"},
        BadCue{"Wave", "FILE \"x.wav\" WAVE\n", "only BINARY"},
        BadCue{"Mode2448", "FILE \"x.bin\" BINARY\nTRACK 01 MODE1/2448\n", "not supported"},
        BadCue{"BadTime", "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:61:00\n", "bad index time"},
        BadCue{"OpenQuote", "FILE \"x.bin BINARY\n", "quote"},
        BadCue{"PregapAfterIndex", "FILE \"x.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPREGAP 00:02:00\n",
               "line 4: PREGAP after INDEX"},
        BadCue{"Garbage", "\x7f\x45LF\x02\x01", "unknown keyword"},
        BadCue{"ZeroByte", std::string("FILE \"x.bin\" BINARY\n\0TRACK", 26), "zero byte"}),
    [](const testing::TestParamInfo<BadCue>& info) { return std::string(info.param.name); });

TEST(CueSheet, NinetyNineTracksAndTheirLayout) {
    plat::CueSheet sheet;
    std::string error;
    // The data file is exactly 99 minutes long, so the last track, which has no successor to end
    // it, gets its 4500 sectors from the file length.
    ASSERT_TRUE(plat::parse_cue_sheet(Tracks(99), 99 * 4500, sheet, error)) << error;
    ASSERT_EQ(sheet.tracks.size(), 99u);
    EXPECT_EQ(sheet.tracks[98].number, 99);
    EXPECT_EQ(sheet.tracks[98].start_lsn, 98 * 4500);
    EXPECT_EQ(sheet.tracks[98].length_sectors, 4500);
    EXPECT_EQ(sheet.data_file, "x.bin");
}

TEST(CueSheet, ModesAndFlagsGiveTheControlBits) {
    // The sheet also mixes in a remark, CR LF line ends, indented lines and a file name with a
    // space, all of which have to be read without an error.
    const char* text =
        "REM made by hand\r\nFILE \"disc image.bin\" BINARY\r\n"
        "  TRACK 01 MODE2/2352\r\n    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    FLAGS PRE 4CH\r\n    INDEX 00 00:10:00\r\n    INDEX 01 00:12:00\r\n";
    plat::CueSheet sheet;
    std::string error;
    ASSERT_TRUE(plat::parse_cue_sheet(text, 1000, sheet, error)) << error;
    EXPECT_EQ(sheet.data_file, "disc image.bin");
    ASSERT_EQ(sheet.tracks.size(), 2u);
    EXPECT_EQ(sheet.tracks[0].control, plat::kControlData | plat::kControlCopyPermitted);
    // INDEX 01 of track 2 is at 12*75 = 900 and its INDEX 00 at 750. The 150 sectors between them
    // are counted to track 1.
    EXPECT_EQ(sheet.tracks[0].length_sectors, 900);  // up to track 2's INDEX 01
    EXPECT_EQ(sheet.tracks[1].control, plat::kControlPreemphasis | plat::kControlFourChannel);
    EXPECT_EQ(sheet.tracks[1].start_lsn, 900);
    // The last track runs to the end of the file: 1000 - 900 = 100.
    EXPECT_EQ(sheet.tracks[1].length_sectors, 100);
}

// The whole mount path: a cue sheet on disk, its data file, the one-line error.
class CueMount : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests running at the same time in separate
        // processes do not delete each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("vornet-cue-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // Drives left by an earlier test would shift the letters, and the tests below expect the
        // first mount at D.
        plat::unmount_all();
    }
    void TearDown() override {
        // The images are unmounted before the directory goes, because a file that is still open
        // cannot be removed on some systems.
        plat::unmount_all();
        std::filesystem::remove_all(dir_);
    }
    // Binary mode keeps the length exact, which matters for images measured in sectors of 2352
    // bytes. The stream is a temporary and closes at the end of its statement, so the file is
    // complete before it is mounted.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::filesystem::path dir_;
};

TEST_F(CueMount, MissingBinIsOneLineNamingIt) {
    const std::string cue = Write("a.cue", "FILE \"gone.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    const plat::MountResult r = plat::mount_source(cue);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("\"gone.bin\" named by the cue sheet is missing"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
    // Searching backwards from position 0 can match at the very start or not at all, so this is a
    // test for a prefix.
    EXPECT_EQ(r.error.rfind(cue, 0), 0u) << "the line starts with the source's name";
}

TEST_F(CueMount, IndexPastTheEndOfTheBin) {
    // Ten sectors are numbered 0 to 9, and the index 00:00:10 is sector 10, the first one that
    // does not exist.
    Write("b.bin", std::string(2352 * 10, '\0'));
    const std::string cue = Write("b.cue", "FILE \"b.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:10\n");
    const plat::MountResult r = plat::mount_source(cue);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("past the end of the data file"), std::string::npos) << r.error;
}

TEST_F(CueMount, AudioImageMountsAtDWithItsTracks) {
    Write("c.bin", std::string(2352 * 300, '\0'));
    const std::string cue =
        Write("c.cue", "FILE \"c.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:02:00\n");
    const plat::MountResult r = plat::mount_source(cue);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.letter(), 'D');
    plat::TrackInfo t2;
    ASSERT_EQ(plat::drive_track_info(r.drive, 2, t2), plat::CdStatus::ok);
    // Two seconds are 2*75 = 150 sectors, and the file's 300 sectors leave another 150 for the
    // second track.
    EXPECT_EQ(t2.start_lsn, 150);
    EXPECT_EQ(t2.length_sectors, 150);
    EXPECT_EQ(t2.control, 0x00);
    // A .bin named on its own finds its cue sheet.
    const plat::MountResult again = plat::mount_source((dir_ / "c.bin").string());
    ASSERT_TRUE(again) << again.error;
    // The first mount still holds D, and naming the same image again gives a second drive instead
    // of returning the first.
    EXPECT_EQ(again.letter(), 'E');
}

TEST_F(CueMount, OtherFilesAreRefusedByName) {
    const std::string txt = Write("notes.txt", "hello");
    const plat::MountResult r = plat::mount_source(txt);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("not a disc image"), std::string::npos) << r.error;
    const plat::MountResult iso = plat::mount_source(Write("tiny.iso", "x"));
    EXPECT_FALSE(iso);
    EXPECT_NE(iso.error.find("too short"), std::string::npos) << iso.error;
    // The file is one whole sector long, so its size is no reason to refuse it and the missing cue
    // sheet is what gets reported.
    const plat::MountResult bin = plat::mount_source(Write("lonely.bin", std::string(2352, '\0')));
    EXPECT_NE(bin.error.find("no cue sheet"), std::string::npos) << bin.error;
}

}  // namespace
