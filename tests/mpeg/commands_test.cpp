// The MPEG driver's command strings that need no playing: refusals and their texts, info,
// where, save, and the time-format helpers.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <filesystem>

#include "platform/backends/headless/headless.h"
#include "platform/devices/mpeg/time_format.h"
#include "tests/mpeg/driver_test.h"

using namespace win;
using mpegtest::DriverTest;

namespace {

class MpegCommands : public DriverTest {};

struct Refusal {
    const char* name;
    std::string command;  // "%F" stands for a fixture clip, "%T" for a text file
    MCIERROR error;
    // Only the beginning of the text is compared, so a message may go on with details.
    const char* text_begins;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }


class MpegRefusal : public DriverTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MpegRefusal, GivesAClearError) {
    // The name ends in .mpg while the content is plain text, so the refusal has to come from what
    // is in the file and not from its name.
    const std::string text_file = windir + "/notes.mpg";
    vtest::write_file(text_file, "These are notes, not a picture.\n");
    // No file is loaded, which is the state the nothing_loaded case needs.
    ASSERT_EQ(send("open DUZIRadade alias mcidrv "), 0u);
    std::string cmd = GetParam().command;
    // The path is put in here because the cases are built before the test runs, when windir is not
    // yet set. The quotes keep a path with spaces together as one argument.
    if (auto p = cmd.find("%T"); p != std::string::npos) cmd.replace(p, 2, "\"" + text_file + "\"");
    if (auto p = cmd.find("%F"); p != std::string::npos) cmd.replace(p, 2, "\"" + fixture("mpeg1_sine.mpg") + "\"");
    const MCIERROR e = send(cmd);
    EXPECT_EQ(e, GetParam().error) << cmd;
    // A search with rfind from position 0 can match only at the very start, so 0 means that the
    // text begins with the expected words and anything else fails.
    EXPECT_EQ(error_text(e).rfind(GetParam().text_begins, 0), 0u) << error_text(e);
}

// None of the cases has a file loaded. A bad value in set, setaudio or window must therefore be
// reported as such, while play is refused because nothing is loaded.
INSTANTIATE_TEST_SUITE_P(
    Refusals, MpegRefusal,
    ::testing::Values(
        Refusal{"missing_file", "load mcidrv \"/no/such/dir/clip one.mpg\" ", MCIERR_FILE_NOT_FOUND, "The file cannot be opened"},
        Refusal{"not_mpeg", "load mcidrv %T ", MCIERR_NOT_MPEG_STREAM, "The file is not an MPEG stream"},
        Refusal{"unknown_command", "frobnicate mcidrv ", MCIERR_UNRECOGNIZED_COMMAND, "Unknown command"},
        Refusal{"nothing_loaded", "play mcidrv notify", MCIERR_DEVICE_NOT_READY, "No file is loaded"},
        Refusal{"bad_time_format", "set mcidrv time format frames ", MCIERR_BAD_TIME_FORMAT, "The time format must be"},
        Refusal{"volume_too_high", "setaudio mcidrv left volume to 1001 ", MCIERR_OUTOFRANGE, "The position or value"},
        Refusal{"volume_not_a_number", "setaudio mcidrv right volume to loud ", MCIERR_BAD_INTEGER, "A number"},
        Refusal{"source_unknown", "setaudio mcidrv source to middle ", MCIERR_BAD_CONSTANT, "The specified parameter"},
        Refusal{"no_such_window", "window mcidrv handle 4000 ", MCIERR_OUTOFRANGE, "The position or value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MpegCommands, AnswersItsProductWhereAndInfo) {
    ASSERT_EQ(send("open DUZIRadade alias mcidrv "), 0u);
    EXPECT_EQ(reply_of("info mcidrv product").rfind("Quillon", 0), 0u);
    const std::string clip = fixture("mpeg1_sine.mpg");
    // The path stands here without quotes, so the command must take that form too.
    ASSERT_EQ(send("load mcidrv " + clip + " "), 0u);
    EXPECT_EQ(reply_of("where mcidrv source "), "0 0 352 240");
    EXPECT_EQ(reply_of("info mcidrv file"), clip);
    // A position past the end is refused and not moved back to the last one; "to end" below is the
    // way to get there.
    EXPECT_EQ(send("seek mcidrv to 999999 "), MCIERR_OUTOFRANGE);
    EXPECT_EQ(reply_of("status mcidrv number of tracks"), "1");
    EXPECT_EQ(reply_of("status mcidrv current track "), "1");
    EXPECT_EQ(reply_of("status mcidrv start position "), "0");
    ASSERT_EQ(send("seek mcidrv to end "), 0u);
    // Both replies are compared as text, so the position at the end must equal the length exactly,
    // with no rounding between them.
    EXPECT_EQ(reply_of("status mcidrv position "), reply_of("status mcidrv length "));
}

TEST_F(MpegCommands, ConfigureShowsWhatIsLoaded) {
    ASSERT_EQ(send("open DUZIRadade alias mcidrv "), 0u);
    ASSERT_EQ(send("load mcidrv " + fixture("mpeg1_sine.mpg") + " "), 0u);
    // Changed after the load, so the box has to show the present setting.
    ASSERT_EQ(send("setaudio mcidrv source to right "), 0u);
    // A box left from earlier would upset the count of one below.
    plat::headless::clear_boxes();
    ASSERT_EQ(send("configure mcidrv "), 0u);
    // This has to be fatal, since the next line takes the first box.
    ASSERT_EQ(plat::headless::boxes().size(), 1u);
    const auto& box = plat::headless::boxes()[0];
    EXPECT_EQ(box.caption.rfind("Quillon", 0), 0u);
    for (const char* part : {"mpeg1_sine.mpg", "MPEG1VIDEO, 352 x 240", "MP2, 44100 Hz, stereo", "Audio channel: right"})
        EXPECT_NE(box.text.find(part), std::string::npos) << part << " in\n" << box.text;
}

TEST_F(MpegCommands, SavesTheShownPictureAsPngInThePicturesFolder) {
    // The test never creates this folder, so saving has to: directory_iterator below throws when
    // it is missing. The space in the name checks that the path is not split.
    const std::string pictures = windir + "/Pictures here";
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    ASSERT_EQ(send("open DUZIRadade alias mcidrv "), 0u);
    // Without a loaded file there is no picture to save.
    EXPECT_EQ(send("save mcidrv "), MCIERR_DEVICE_NOT_READY);
    ASSERT_EQ(send("load mcidrv " + fixture("mpeg1_sine.mpg") + " "), 0u);
    HWND v = make_window(352, 240);
    ASSERT_EQ(send("window mcidrv handle " + std::to_string(v) + " "), 0u);
    ASSERT_EQ(send("seek mcidrv to 1000 "), 0u);
    // Gives the picture at the seek target time to be decoded and shown before it is saved.
    pump(300);
    ASSERT_EQ(send("save mcidrv "), 0u);
    ASSERT_EQ(send("save mcidrv "), 0u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(pictures)) names.push_back(e.path().filename().string());
    // The variable holds for the whole process, so it is removed before the ASSERT checks below,
    // which would leave the test at once.
    unsetenv("XDG_PICTURES_DIR");
    ASSERT_EQ(names.size(), 2u) << "the second picture of the same second gets its own name";
    for (const auto& n : names) {
        EXPECT_EQ(n.rfind("Vornet ", 0), 0u) << n;
        const std::string png = vtest::read_file(pictures + "/" + n);
        // This also guards the reads below, which go up to byte 23.
        ASSERT_GT(png.size(), 1000u);
        // A PNG file begins with a byte that is not text, so the letters are compared from the
        // second byte on.
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // Width and height of the IHDR chunk.
        auto be32 = [&](std::size_t at) {
            // Each byte goes through unsigned char first: a plain char above 127 can be negative,
            // and its sign would spill into the higher bytes. The bytes 00 00 01 60 give 352.
            return (unsigned(static_cast<unsigned char>(png[at])) << 24) | (unsigned(static_cast<unsigned char>(png[at + 1])) << 16) |
                   (unsigned(static_cast<unsigned char>(png[at + 2])) << 8) | unsigned(static_cast<unsigned char>(png[at + 3]));
        };
        // The signature takes 8 bytes, then the length and the type of the first chunk 4 each, so
        // the width starts at byte 16 and the height at 20.
        EXPECT_EQ(be32(16), 352u);
        EXPECT_EQ(be32(20), 240u);
    }
}

// ---------------------------------------------------------------------------------------------

struct TmsfCase {
    const char* text;
    bool ok;
    // Compared only when ok is true; the refused texts carry zeros here.
    int track, minute, second, frame;
};
void PrintTo(const TmsfCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }


class TmsfParsing : public ::testing::TestWithParam<TmsfCase> {};

TEST_P(TmsfParsing, ReadsTrackNumbersColonsAndPackedValues) {
    auto t = plat::mpeg::parse_tmsf(GetParam().text);
    ASSERT_EQ(t.has_value(), GetParam().ok) << GetParam().text;
    // A refused text has no fields to compare, and the check above has already confirmed that it
    // should be refused.
    if (!t) return;
    EXPECT_EQ(t->track, GetParam().track);
    EXPECT_EQ(t->minute, GetParam().minute);
    EXPECT_EQ(t->second, GetParam().second);
    EXPECT_EQ(t->frame, GetParam().frame);
}

// Fields left out count as 0, so "2:1" is track 2, minute 1. A number without colons is a packed
// value with the track in its lowest byte: 0x00050203 is track 3, minute 2, second 5, frame 0. A
// second of 60, a fifth field, letters and an empty text are refused.
INSTANTIATE_TEST_SUITE_P(Texts, TmsfParsing,
                         ::testing::Values(TmsfCase{"3", true, 3, 0, 0, 0}, TmsfCase{"3:01:20:05", true, 3, 1, 20, 5},
                                           TmsfCase{"2:1", true, 2, 1, 0, 0},
                                           TmsfCase{"328195", true, 3, 2, 5, 0},  // 0x00050203
                                           TmsfCase{"3:0:60:0", false, 0, 0, 0, 0}, TmsfCase{"x", false, 0, 0, 0, 0},
                                           TmsfCase{"1:2:3:4:5", false, 0, 0, 0, 0}, TmsfCase{"", false, 0, 0, 0, 0}));

}  // namespace
