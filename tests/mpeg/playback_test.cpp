// The MPEG driver playing fixture clips and discs: pictures against ffmpeg's own decode, sound
// at the sink, notifications, time formats, Video CD sectors with trigger bits, whole discs.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "platform/audio_out.h"
#include "platform/backend.h"
#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/host.h"
#include "tests/mpeg/driver_test.h"
#include "tests/mpeg/joined_streams.h"

using namespace win;
using mpegtest::DriverTest;

namespace {

// The clip window has the size of the fixture's picture, so the driver draws it unscaled and its
// pixels can be held against ffmpeg's decode directly.
constexpr int kClipWidth = 352, kClipHeight = 240;

// The quotes keep a path with spaces together as one argument of the command string.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// A rectangle in client pixels. The right and bottom edges are exclusive: a box at x 30 with width
// 955 covers columns 30 to 984.
struct PictureBox {
    int x, y, width, height;
};

// Base of the tests here. They drive one device under the alias mcidrv and share the window and
// the list of notices. File tests call load() first; whole-disc tests send the open themselves and
// use the window the device reports, so video stays 0 for them.
class MpegPlayback : public DriverTest {
protected:
    // Opens the file device and loads a file; shows it in a window of the picture's size.
    void load(const std::string& path) {
        ASSERT_EQ(send("open DUZIRadade alias mcidrv "), 0u);
        MCIERROR e = send("load mcidrv " + quoted(path) + " ");
        ASSERT_EQ(e, 0u) << error_text(e);
        // The device gets the window only after the file is loaded, by its handle written as a
        // decimal number. An ASSERT that fails in here leaves load() alone: the failure is
        // recorded and the calling test goes on.
        video = make_window(kClipWidth, kClipHeight);
        ASSERT_EQ(send("window mcidrv handle " + std::to_string(video) + " "), 0u);
    }
    // Plays and waits for the play's notification; returns the time it took.
    std::uint32_t play_and_wait(const std::string& command, std::uint32_t timeout_ms) {
        // The clock is read before the command goes out, so the time the command itself takes
        // counts as part of the play.
        const std::uint32_t t0 = plat::now_ms();
        EXPECT_EQ(send(command), 0u) << command;
        EXPECT_TRUE(wait_notice(timeout_ms)) << "no notification after " << command;
        // The end is taken from the notice's own time stamp, not from the clock now, so a late
        // wake-up of the wait does not lengthen the result. Older notices are not cleared here:
        // the last one counts, and 0 comes back if there is none.
        return notices.empty() ? 0 : notices.back().at_ms - t0;
    }
    // Waits until the window was presented again (a new picture is on screen).
    bool wait_present(int before, std::uint32_t timeout_ms) {
        // The signed difference keeps the loop right when the millisecond counter wraps. With end
        // at 5 and the clock at 0xFFFFFFF0 it gives 21 ms left, where a plain comparison would see
        // the deadline as long past.
        const std::uint32_t end = plat::now_ms() + timeout_ms;
        // The caller must read the present count before it sends the command. Read afterwards, it
        // could already include the new picture, and the wait would run to its timeout.
        while (plat::headless::presents(video) <= before && static_cast<std::int32_t>(end - plat::now_ms()) > 0)
            pump(5);
        return plat::headless::presents(video) > before;
    }
    // Set by load(), and by tests that replace the window afterwards. wait_present() watches this
    // window and no other.
    HWND video = 0;
};

// ---------------------------------------------------------------------------------------------

struct ClipCase {
    const char* file;
    // Used as the test's name. File names cannot serve there, since gtest allows no dot in a
    // parameter name.
    const char* video_codec;
};
// gtest calls this to print the parameter in its messages; without it the struct would show up as
// raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.file; }


class ClipPlayback : public MpegPlayback, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipPlayback, PlaysToItsEndAndNotifiesSuccessOnTime) {
    const std::string path = fixture(GetParam().file);
    load(path);
    send("set mcidrv time format ms");
    const long length = number_of("status mcidrv length ");
    EXPECT_NEAR(length, 3000, 150);
    EXPECT_EQ(reply_of("where mcidrv source "), "0 0 352 240");
    const int presents_before = plat::headless::presents(video);

    // The timeout is twice the length, so a slow play still ends in a notice and fails on the time
    // check below, which says more than a missing notice: for 3000 ms it allows 300 ms either way.
    const std::uint32_t took = play_and_wait("play mcidrv notify", static_cast<std::uint32_t>(length) * 2);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_NEAR(static_cast<double>(took), static_cast<double>(length), length * 0.10);
    // The picture moved: most of the 30 frames a second reached the window.
    EXPECT_GE(plat::headless::presents(video) - presents_before, static_cast<int>(length / 1000.0 * 29.97 * 0.7));
    // The position must stand exactly on the reported length after the end, not on the start of
    // the last picture.
    EXPECT_EQ(number_of("status mcidrv position "), length);
    EXPECT_EQ(reply_of("status mcidrv mode"), "stopped");
}

TEST_P(ClipPlayback, PictureAfterASeekIsFfmpegsOwnDecodeOfThatFrame) {
    const std::string path = fixture(GetParam().file);
    load(path);
    pump(100);  // the window's own first paint
    // The order matters: a jump forward, another forward, back to the very start, then forward
    // again, so seeking is tried in both directions on one open device.
    for (double seconds : {1.39, 2.21, 0.0, 0.5}) {
        // Read before the seek is sent, as wait_present() needs.
        const int before = plat::headless::presents(video);
        // No time format is set in this test, so it also relies on a freshly loaded file counting
        // in milliseconds.
        ASSERT_EQ(send("seek mcidrv to " + std::to_string(static_cast<int>(seconds * 1000)) + " "), 0u);
        ASSERT_TRUE(wait_present(before, 2000)) << "no picture after the seek to " << seconds;
        std::vector<std::uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(plat::read_client_pixels(video, shown, w, h));
        // Drops the top byte, which carries no colour, so that just the three colour bytes are
        // compared.
        for (auto& px : shown) px &= 0x00FFFFFF;
        // A time between two pictures shows the nearer one: half a frame of slack.
        const auto expected = mpegtest::ffmpeg_frame(path, seconds, 0.5 / 29.97, w, h);
        ASSERT_FALSE(expected.empty());
        // By the usual formula 30 dB means a mean squared error of about 65 on the 0 to 255 scale.
        // That leaves room for rounding between two decoders.
        EXPECT_GE(mpegtest::psnr(shown, expected), 30.0) << "at " << seconds << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipPlayback,
                         ::testing::Values(ClipCase{"mpeg1_sine.mpg", "mpeg1video"}, ClipCase{"mpeg2_clip.mpg", "mpeg2video"}),
                         [](const auto& info) { return std::string(info.param.video_codec); });

// ---------------------------------------------------------------------------------------------
// A stream of one kind only: without sound the platform clock shows the pictures; without
// pictures the sound alone is the medium.

struct OneKindCase {
    const char* name;
    const char* keep;  // ffmpeg's stream choice: "-an" or "-vn"
    // The expected reply to "where source". A stream without pictures has an empty rectangle, not
    // an error.
    const char* where;
};
void PrintTo(const OneKindCase& c, std::ostream* os) { *os << c.name; }

class OneKindStream : public MpegPlayback, public ::testing::WithParamInterface<OneKindCase> {};

TEST_P(OneKindStream, PlaysToItsEndOnTime) {
    const std::string path = windir + "/one_kind.mpg";
    // With -c copy the packets are only repacked, not encoded again, so the result keeps the
    // fixture's length of about 3 s and the same limits hold for it.
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + fixture("mpeg1_sine.mpg") + "' " +
                            GetParam().keep + " -c copy -f mpeg '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    load(path);
    EXPECT_EQ(reply_of("where mcidrv source "), GetParam().where);
    send("set mcidrv time format ms");
    const long length = number_of("status mcidrv length ");
    EXPECT_NEAR(length, 3000, 150);
    // Cleared right before the play, so the count below holds this play's sound alone.
    plat::headless_clear_played_samples();
    const std::uint32_t took = play_and_wait("play mcidrv notify", 6000);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_NEAR(static_cast<double>(took), static_cast<double>(length), length * 0.10);
    // The samples are interleaved stereo: 264600 of them are 132300 pairs, which is 3.0 s at 44100
    // Hz.
    const double sound_s = plat::headless_played_samples().size() / 2 / 44100.0;
    // With no sound stream not one sample may reach the sink, so the comparison with zero is
    // exact. About 90 pictures belong to 3 s; 60 presents are enough, counted from the window's
    // creation.
    if (std::string(GetParam().keep) == "-an") {
        EXPECT_EQ(sound_s, 0.0);
        EXPECT_GE(plat::headless::presents(video), 60);
    } else {
        EXPECT_NEAR(sound_s, length / 1000.0, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OneKindStream,
                         ::testing::Values(OneKindCase{"pictures_only", "-an", "0 0 352 240"},
                                           OneKindCase{"sound_only", "-vn", "0 0 0 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The picture's shape: "where source" gives the display size, and a window of another shape
// shows the whole picture at that shape with black bars.

struct AspectCase {
    const char* name;
    // The output path is not part of these options; the test appends it in quotes.
    const char* encode;  // ffmpeg's options for a 1 s stream of its test picture
    const char* where;
    int window_width, window_height;
    PictureBox picture;  // where the picture lands in that window
};
void PrintTo(const AspectCase& c, std::ostream* os) { *os << c.name; }

class PictureAspect : public MpegPlayback, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(PictureAspect, ReportsTheDisplaySizeAndKeepsTheShapeInAnyWindow) {
    const AspectCase& c = GetParam();
    const std::string path = windir + "/aspect.mpg";
    const std::string cmd = std::string("ffmpeg -hide_banner -loglevel error -nostdin -y ") + c.encode + " '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    load(path);
    EXPECT_EQ(reply_of("where mcidrv source "), c.where);
    // The window changes shape while the device is stopped. The pump lets the paints of the resize
    // go by before the presents are counted, so the next one counted can be put down to the seek.
    MoveWindow(video, 0, 0, c.window_width, c.window_height, TRUE);
    pump(100);
    const int before = plat::headless::presents(video);
    ASSERT_EQ(send("seek mcidrv to 500 "), 0u);
    ASSERT_TRUE(wait_present(before, 2000));
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::read_client_pixels(video, shown, w, h));
    // The size is asserted before the pixels are walked, because the loops index the buffer by w
    // and h, and the expected box is given for exactly this window.
    ASSERT_EQ(w, c.window_width);
    ASSERT_EQ(h, c.window_height);
    const PictureBox& b = c.picture;
    std::vector<std::uint32_t> inside;
    // Pixels inside the box are gathered row by row from the left, the same order as a frame of
    // the box's own size, so the list can be compared with ffmpeg's frame without any offsets.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = shown[static_cast<std::size_t>(y) * w + x] & 0x00FFFFFF;
            // Pixels outside the box must be exactly black. The ASSERT in the other branch stops
            // at the first wrong one, where an EXPECT would report thousands.
            if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) inside.push_back(px);
            else ASSERT_EQ(px, 0u) << "a bar at " << x << "," << y;
        }
    const auto expected = mpegtest::ffmpeg_frame(path, 0.5, 0.5 / 29.97, b.width, b.height);
    ASSERT_FALSE(expected.empty());
    // 25 dB allows a mean squared error of about 206, looser than the 30 dB asked of unscaled
    // pictures, as most of these shapes make both sides scale the picture.
    EXPECT_GE(mpegtest::psnr(inside, expected), 25.0) << "the whole picture, at its shape, between the bars";
}

// How the boxes come about: 480 lines at 16:9 are 853.3 wide, reported as 854. In a 1024x768
// window the width is the limit: 480 * 1024 / 854 gives 576 lines, and (768 - 576) / 2 leaves bars
// of 96. In 1016x716 the height is the limit: 716 * 4 / 3 gives 955 columns, with 30 to the left.
// The 352x240 stream is reported as it is coded, though 4:3 would make it 320 wide.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PictureAspect,
    ::testing::Values(
        AspectCase{"super_video_cd_4_3",
                   "-f lavfi -i testsrc2=size=480x480:rate=30000/1001:duration=1 -c:v mpeg2video -aspect 4:3 -f mpeg",
                   "0 0 640 480", 640, 480, {0, 0, 640, 480}},
        AspectCase{"wide_16_9_in_a_tall_window",
                   "-f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=1 -c:v mpeg2video -aspect 16:9 -f mpeg",
                   "0 0 854 480", 854, 600, {0, 60, 854, 480}},
        AspectCase{"wide_16_9_in_a_4_3_screen",
                   "-f lavfi -i testsrc2=size=720x480:rate=30000/1001:duration=1 -c:v mpeg2video -aspect 16:9 -f mpeg",
                   "0 0 854 480", 1024, 768, {0, 96, 1024, 576}},
        AspectCase{"super_video_cd_maximised",
                   "-f lavfi -i testsrc2=size=480x480:rate=30000/1001:duration=1 -c:v mpeg2video -aspect 4:3 -f mpeg",
                   "0 0 640 480", 1016, 716, {30, 0, 955, 716}},
        AspectCase{"video_cd_keeps_its_coded_size",
                   "-f lavfi -i testsrc2=size=352x240:rate=30000/1001:duration=1 -f lavfi -i sine=duration=1 "
                   "-ac 2 -target ntsc-vcd -aspect 4:3",
                   "0 0 352 240", 352, 240, {0, 0, 352, 240}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Sound: the clip carries 1000 Hz on the left and 440 Hz on the right, at 1/8 of full scale.

struct SoundCase {
    const char* name;
    // Sent in this order after the load and before the play, so the settings have to last until
    // the sound starts.
    std::vector<const char*> commands;
    // What each channel must carry, as frequency and as a factor of the clip's own level. The
    // frequency is not looked at for a channel whose gain is 0.
    double left_hz, right_hz;
    double left_gain, right_gain;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }


class SoundPlayback : public MpegPlayback, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundPlayback, ReachesTheSinkAsSet) {
    load(fixture("mpeg1_sine.mpg"));
    for (const char* c : GetParam().commands) ASSERT_EQ(send(c), 0u) << c;
    // Comes after the settings and just before the play, because the length check below counts all
    // samples since this call.
    plat::headless_clear_played_samples();
    play_and_wait("play mcidrv from 0 to 1500 notify ", 4000);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    const auto played = plat::headless_played_samples();
    // 1.5 s of stereo at 44.1 kHz, give or take the sound queued past the clock.
    EXPECT_NEAR(static_cast<double>(played.size() / 2), 1.5 * 44100, 0.1 * 44100);
    // Measured on the middle part of the recording, away from its start and end, where silence or
    // a cut wave would pull the level down.
    const auto mid = mpegtest::middle(played, 0.8);
    // One eighth of full scale is a peak of 4096, and a sine's RMS is its peak divided by the
    // square root of 2: about 2896. The tolerance is 5 % of this for any gain, so about 145; at
    // gain 0.25 the level must be 724 give or take 145.
    const double full = 32768.0 / 8 / std::sqrt(2.0);
    const SoundCase& c = GetParam();
    for (int ch = 0; ch < 2; ++ch) {
        const double gain = ch == 0 ? c.left_gain : c.right_gain;
        const double hz = ch == 0 ? c.left_hz : c.right_hz;
        EXPECT_NEAR(mpegtest::rms(mid, ch), gain * full, full * 0.05) << "channel " << ch;
        // A silent channel has no tone to measure, so the muted case checks the level alone.
        // Otherwise the frequency may be off by 1 %: 10 Hz at 1000, 4.4 Hz at 440.
        if (gain > 0) {
            EXPECT_NEAR(mpegtest::tone_frequency(mid, ch, 44100), hz, hz * 0.01) << "channel " << ch;
        }
    }
}

// Volumes run to 1000, so 500 is a gain of 0.5. Choosing one source puts that channel on both
// outputs at its full level, and switching sound off and on again must bring the old state back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Settings, SoundPlayback,
    ::testing::Values(
        SoundCase{"stereo", {}, 1000, 440, 1, 1},
        SoundCase{"volumes", {"setaudio mcidrv left volume to 500 ", "setaudio mcidrv right volume to 250 "}, 1000, 440, 0.5, 0.25},
        SoundCase{"left_on_both", {"setaudio mcidrv source to left "}, 1000, 1000, 1, 1},
        SoundCase{"right_on_both", {"setaudio mcidrv source to right "}, 440, 440, 1, 1},
        SoundCase{"muted", {"setaudio mcidrv  off "}, 0, 0, 0, 0},
        SoundCase{"unmuted", {"setaudio mcidrv  off ", "setaudio mcidrv  on "}, 1000, 440, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Notifications of plays that do not reach their end.

struct InterruptCase {
    const char* name;
    const char* interrupt;
    // The codes in the order they were posted, compared as a whole. An empty list means that
    // nothing at all may be posted.
    std::vector<WPARAM> expected;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }


class InterruptedPlay : public MpegPlayback, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptedPlay, PostsWhatBecameOfThePendingPlay) {
    load(fixture("mpeg1_sine.mpg"));
    ASSERT_EQ(send("play mcidrv notify"), 0u);
    // 300 ms here and 400 ms after the interrupt stay far below the clip's 3 s. A success code can
    // therefore come from the short play to 100 ms and from no other case.
    pump(300);
    ASSERT_EQ(send(GetParam().interrupt), 0u);
    pump(400);
    std::vector<WPARAM> got;
    for (const auto& n : notices) got.push_back(n.code);
    EXPECT_EQ(got, GetParam().expected);
}

// A new play with notify supersedes the pending one and leaves its own notice open. Stop and close
// abort it, and after a close the notice must still arrive although the device is gone. Seek and
// pause leave it pending.
INSTANTIATE_TEST_SUITE_P(
    Interrupts, InterruptedPlay,
    ::testing::Values(InterruptCase{"another_play", "play mcidrv from 0 notify ", {MCI_NOTIFY_SUPERSEDED}},
                      InterruptCase{"short_play", "play mcidrv from 0 to 100 notify ",
                                    {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUCCESSFUL}},
                      InterruptCase{"seek_goes_on", "seek mcidrv to 1000 ", {}},
                      InterruptCase{"stop", "stop mcidrv ", {MCI_NOTIFY_ABORTED}},
                      InterruptCase{"close", "close mcidrv ", {MCI_NOTIFY_ABORTED}},
                      InterruptCase{"pause_keeps_it", "pause mcidrv ", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A seek moves the play without ending it: playing goes on from the target with the pending
// notice, paused stays paused on the target's picture, stopped stays stopped there.
struct SeekRuleCase {
    const char* name;
    std::vector<const char*> before;  // each followed by 300 ms of play
    const char* mode;                 // after the seek
    // True if the device is playing after the seek. It decides whether the test follows a running
    // position or compares a standing picture.
    bool moves;
};
void PrintTo(const SeekRuleCase& c, std::ostream* os) { *os << c.name; }

class SeekRule : public MpegPlayback, public ::testing::WithParamInterface<SeekRuleCase> {};

TEST_P(SeekRule, KeepsWhatTheDeviceWasDoing) {
    const std::string path = fixture("mpeg1_sine.mpg");
    load(path);
    send("set mcidrv time format ms ");
    pump(100);
    for (const char* c : GetParam().before) {
        ASSERT_EQ(send(c), 0u) << c;
        pump(300);
    }
    // Counted after the setup commands, since these may post notices themselves: in the case with
    // a stop, the aborted play has already left one.
    const std::size_t notices_before = notices.size();
    const int presents = plat::headless::presents(video);
    // Taken before the seek, so that a position running on can be predicted as 1500 plus the time
    // since then.
    const std::uint32_t t0 = plat::now_ms();
    ASSERT_EQ(send("seek mcidrv to 1500 "), 0u);
    ASSERT_TRUE(wait_present(presents, 2000)) << "no picture from the target";
    // The picture can be compared only if it stands still. In the playing case later pictures
    // would replace the target's before the pixels are read.
    if (!GetParam().moves) {
        std::vector<std::uint32_t> shown;
        int w = 0, h = 0;
        ASSERT_TRUE(plat::read_client_pixels(video, shown, w, h));
        for (auto& px : shown) px &= 0x00FFFFFF;
        const auto expected = mpegtest::ffmpeg_frame(path, 1.5, 0.5 / 29.97, w, h);
        ASSERT_FALSE(expected.empty());
        EXPECT_GE(mpegtest::psnr(shown, expected), 30.0) << "the target's picture is shown";
    }
    // Half a second shows the difference between the states: a playing device is now near 2000 ms,
    // while a held one must still report exactly 1500.
    pump(500);
    EXPECT_EQ(reply_of("status mcidrv mode"), GetParam().mode);
    const long at = number_of("status mcidrv position ");
    if (GetParam().moves) {
        EXPECT_NEAR(at, 1500 + static_cast<long>(plat::now_ms() - t0), 200) << "it plays on from the target";
    } else {
        EXPECT_EQ(at, 1500);
    }
    EXPECT_EQ(notices.size(), notices_before) << "the seek ended nothing";
    // The moment from which the remaining 1500 ms are timed: the seek if playing simply went on,
    // otherwise the command about to be sent.
    const std::uint32_t go_on = GetParam().moves ? t0 : plat::now_ms();
    // Paused and stopped devices need a push, the playing one must finish by itself. The play in
    // the stopped case names no start, so it has to begin at the seek's target and not at 0.
    if (std::string(GetParam().mode) == "paused") ASSERT_EQ(send("resume mcidrv notify "), 0u);
    if (std::string(GetParam().mode) == "stopped") ASSERT_EQ(send("play mcidrv notify "), 0u);
    // Whatever goes on plays what is left from the target, to the end, and says so once.
    ASSERT_TRUE(wait_notice(4000));
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    // One more and no further. In the paused case both the first play and the resume asked for a
    // notice, yet a single one is due.
    EXPECT_EQ(notices.size(), notices_before + 1);
    const std::uint32_t played = notices.back().at_ms - go_on;
    EXPECT_NEAR(static_cast<double>(played), 1500.0, 300.0);
}

INSTANTIATE_TEST_SUITE_P(
    States, SeekRule,
    ::testing::Values(SeekRuleCase{"playing", {"play mcidrv notify"}, "playing", true},
                      SeekRuleCase{"paused", {"play mcidrv notify", "pause mcidrv "}, "paused", false},
                      SeekRuleCase{"stopped", {}, "stopped", false},
                      SeekRuleCase{"stopped_after_a_play", {"play mcidrv notify", "stop mcidrv "}, "stopped", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MpegPlayback, PauseHoldsThePositionAndResumeGoesOnToTheEnd) {
    load(fixture("mpeg1_sine.mpg"));
    send("set mcidrv time format ms ");
    ASSERT_EQ(send("play mcidrv notify"), 0u);
    pump(800);
    ASSERT_EQ(send("pause mcidrv "), 0u);
    const long at = number_of("status mcidrv position ");
    EXPECT_NEAR(at, 800, 150);
    pump(500);
    // Compared exactly with the earlier reading: even one millisecond of drift during the pause
    // would show.
    EXPECT_EQ(number_of("status mcidrv position "), at);
    EXPECT_EQ(reply_of("status mcidrv mode"), "paused");
    const std::uint32_t took = play_and_wait("resume mcidrv notify ", 5000);
    // The play and the resume both say notify, but they are one play and end in one notice.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);
    // What is left after the pause: if it held at 800, the resume must take 2200 ms, give or take
    // 300.
    EXPECT_NEAR(static_cast<double>(took), 3000.0 - at, 300);
}

// The screen saver keeps away while pictures play in sight, and is let back within a second of
// a pause, a minimised window, the end and the close: one change told per change.
TEST_F(MpegPlayback, TheScreenIsKeptAwakeOnlyWhilePicturesPlayInSight) {
    using Changes = std::vector<std::string>;
    // A reference to the backend's running list, so new entries appear in it without asking again.
    // An entry is the reason given for staying awake, or an empty string when that is taken back.
    // Comparing the whole list also catches repeated entries.
    const auto& changes = plat::headless::screen_awake_changes();
    load(fixture("mpeg1_sine.mpg"));
    send("set mcidrv time format ms ");
    pump(300);
    EXPECT_EQ(changes, Changes{}) << "a loaded file that waits keeps nothing away";
    ASSERT_EQ(send("play mcidrv notify"), 0u);
    pump(300);
    EXPECT_EQ(changes, (Changes{"Playing video"}));
    ASSERT_EQ(send("pause mcidrv "), 0u);
    pump(300);
    EXPECT_EQ(changes, (Changes{"Playing video", ""}));
    ASSERT_EQ(send("resume mcidrv "), 0u);
    pump(300);
    // Minimising does not pause the play. It runs on out of sight, the screen is released, and
    // restoring the window must claim it again.
    ShowWindow(video, SW_MINIMIZE);
    pump(300);
    ShowWindow(video, SW_RESTORE);
    pump(300);
    EXPECT_EQ(changes, (Changes{"Playing video", "", "Playing video", "", "Playing video"}));
    // Answers the notify of the very first play: the resume above asked for none, and the pause
    // and the minimising have not used it up.
    ASSERT_TRUE(wait_notice(5000));
    pump(300);
    EXPECT_EQ(changes.back(), "") << "the end lets the screen blank";
    ASSERT_EQ(send("play mcidrv from 0 notify"), 0u);
    pump(300);
    EXPECT_EQ(changes.back(), "Playing video");
    // No pump before the next check: the release has to happen within the close itself, as no
    // later tick of the device could do it.
    ASSERT_EQ(send("close mcidrv "), 0u);
    EXPECT_EQ(changes.back(), "") << "at once when the device goes";

    // A whole disc, in the device's own window: a Video CD plays.
    mount("demo.cue");
    ASSERT_EQ(send("open DODEdevav alias mcidrv "), 0u);
    // The device made this window itself and the test has to show it first, since pictures in a
    // hidden window would not count as in sight.
    const HWND window = static_cast<HWND>(number_of("status mcidrv window handle "));
    ShowWindow(window, SW_SHOW);
    send("set mcidrv time format ms ");
    ASSERT_EQ(send("play mcidrv from 0 to 1500 notify"), 0u);
    pump(300);
    EXPECT_EQ(changes.back(), "Playing a Video CD");
    ASSERT_EQ(send("stop mcidrv "), 0u);
    pump(300);
    EXPECT_EQ(changes.back(), "");
}

// At a scale above 1 a picture that cannot go into the screen's pixels goes into the window's
// framebuffer, once: a paused picture is not drawn again and again.
TEST_F(MpegPlayback, AtAScaleAPausedPictureIsDrawnOnce) {
    // The scale belongs to the backend and not to one window. It is set before load() makes the
    // window and put back to 1 at the end for the tests that follow.
    plat::headless::set_scale(2);
    load(fixture("mpeg1_sine.mpg"));
    ASSERT_EQ(send("play mcidrv notify"), 0u);
    pump(400);
    ASSERT_EQ(send("pause mcidrv "), 0u);
    // Lets a picture that was already on its way at the pause reach the window, so that it is not
    // mistaken for a second drawing.
    pump(100);
    const int before = plat::headless::presents(video);
    pump(400);
    EXPECT_EQ(plat::headless::presents(video), before);
    int width = 0, height = 0;
    // Sizes stay in the program's own pixels: at scale 2 the client area is still 352 wide, not
    // 704.
    ASSERT_TRUE(plat::client_size(video, width, height));
    EXPECT_EQ(width, kClipWidth) << "the size the picture was drawn at, the framebuffer's";
    EXPECT_EQ(height, kClipHeight);
    plat::headless::set_scale(1);
}

TEST_F(MpegPlayback, AResizedWindowGetsThePictureAgainWhileStopped) {
    load(fixture("mpeg1_sine.mpg"));
    pump(100);
    ASSERT_EQ(send("seek mcidrv to 1000 "), 0u);
    pump(300);
    std::vector<std::uint32_t> before, after;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::read_client_pixels(video, before, w, h));
    // No command goes to the device after this, so the picture at the new size must come from the
    // driver noticing the resize.
    MoveWindow(video, 0, 0, 2 * kClipWidth, 2 * kClipHeight, TRUE);
    pump(300);
    ASSERT_TRUE(plat::read_client_pixels(video, after, w, h));
    ASSERT_EQ(w, 2 * kClipWidth);
    ASSERT_EQ(h, 2 * kClipHeight);
    // The picture at twice the size: each pixel of the small one is near its 2x2 block.
    double se = 0;
    for (int y = 0; y < kClipHeight; ++y)
        for (int x = 0; x < kClipWidth; ++x) {
            const std::uint32_t a = before[static_cast<std::size_t>(y) * kClipWidth + x];
            // Takes the top left pixel of each 2x2 block: (10, 20) of the small picture is held
            // against (20, 40) of the large one.
            const std::uint32_t b = after[static_cast<std::size_t>(2 * y) * w + 2 * x];
            // The three shifts pick out the colour bytes; the top byte is left out.
            for (int sh : {0, 8, 16}) {
                const double d = double((a >> sh) & 0xFF) - double((b >> sh) & 0xFF);
                se += d * d;
            }
        }
    // The mean runs over 352 * 240 * 3 = 253440 values. The limit of 400 is a typical difference
    // of 20 levels, enough for smoothing at edges but not for a black or shifted picture.
    const double mse = se / (kClipWidth * kClipHeight * 3.0);
    EXPECT_LT(mse, 400.0) << "the resized window shows the picture";
}

// ---------------------------------------------------------------------------------------------
// Video CD files: sectors and trigger bits.

// A RIFF/CDXA copy of a disc file (what copying a Video CD's .DAT file gives).
std::string write_cdxa_copy(const std::string& disc_path, const std::string& out) {
    plat::DiscFileInfo info;
    if (plat::find_disc_file(disc_path, info) != plat::CdStatus::ok) return {};
    // The count is widened to size_t before the multiplication, so the byte size is not worked out
    // in 32 bits. The whole track is held in memory.
    std::vector<std::uint8_t> raw(std::size_t{info.sector_count} * plat::kRawSectorBytes);
    if (plat::read_disc_file_raw(info, 0, info.sector_count, raw) != plat::CdStatus::ok) return {};
    std::ofstream f(out, std::ios::binary);
    // Writes the number in the host's byte order. RIFF sizes are little-endian, so this helper
    // counts on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes. The 36 are the form name (4), the fmt chunk
    // (8 + 16) and the head of the data chunk (8), so the sectors start at byte 44.
    u32(static_cast<std::uint32_t>(raw.size() + 36));
    f.write("CDXAfmt ", 8);
    u32(16);
    const char fmt[16] = {0, 0, 0, 0, 0x11, 0x55, 'X', 'A', 1, 0, 0, 0, 0, 0, 0, 0};
    f.write(fmt, 16);
    f.write("data", 4);
    u32(static_cast<std::uint32_t>(raw.size()));
    f.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    return out;
}

// The parameter chooses the source: false plays the file from the mounted disc, true plays a copy
// of the same raw sectors from the test directory. Both must behave alike.
class VideoCdFile : public MpegPlayback, public ::testing::WithParamInterface<bool> {
protected:
    // The track of a fixture disc, as a disc path or as a native CDXA copy.
    std::string track(const std::string& image, const char* file = "\\MPEGAV\\AVSEQ01.DAT") {
        const char letter = mount(image);
        const std::string disc_path = std::string(1, letter) + ":" + file;
        if (!GetParam()) return disc_path;
        // Gives an empty string if the disc file cannot be found or read, which is why the tests
        // assert that the path is not empty before they load it.
        return write_cdxa_copy(disc_path, windir + "/AVSEQ01.DAT");
    }
};

TEST_P(VideoCdFile, TriggerSectorPausesAndPostsAutoPause) {
    const std::string path = track("autopause.cue");
    ASSERT_FALSE(path.empty());
    load(path);
    send("set mcidrv time format ms");
    // The notice comes at the trigger, not at the end of the clip, so the time measured here is
    // the way to the trigger.
    const std::uint32_t took = play_and_wait("play mcidrv notify ", 4000);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, 16);
    // The trigger sits at 1.5 s of the sequence.
    EXPECT_NEAR(static_cast<double>(took), 1500, 300);
    EXPECT_EQ(reply_of("status mcidrv mode"), "paused");
    const long at = number_of("status mcidrv position ");
    pump(400);
    EXPECT_EQ(number_of("status mcidrv position "), at);
    EXPECT_TRUE(notices.size() == 1) << "the pause waits for resume";

    // The play goes on past the trigger to the real end. A trigger that fired again on resume
    // would give its own code here instead of success.
    play_and_wait("resume mcidrv notify ", 4000);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].code, MCI_NOTIFY_SUCCESSFUL);
}

TEST_P(VideoCdFile, PlayFromToInSectorsStopsWithinOneFrameOfTheEnd) {
    const std::string path = track("demo.cue");
    ASSERT_FALSE(path.empty());
    load(path);
    send("set mcidrv time format sectors ");
    // The range is built from the reported start, because the two sources count from different
    // origins.
    const long first = number_of("status mcidrv start position ");
    if (!GetParam()) {
        EXPECT_GT(first, 150) << "a disc file counts absolute disc sectors";
    }
    // 75 sectors apart. A disc delivers 75 sectors a second at normal speed, so this play must
    // take about 1000 ms.
    const long from = first + 30, to = first + 105;
    const std::uint32_t took = play_and_wait(
        "play mcidrv from " + std::to_string(from) + " to " + std::to_string(to) + " notify ", 4000);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);
    // One frame is 2.5 sectors at 29.97 frames a second.
    EXPECT_NEAR(number_of("status mcidrv position "), to, 3);
    EXPECT_NEAR(static_cast<double>(took), 1000, 120);
}

INSTANTIATE_TEST_SUITE_P(Sources, VideoCdFile, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "native_cdxa_copy" : "disc_file"); });

// ---------------------------------------------------------------------------------------------
// A whole disc, opened without a load.

TEST_F(MpegPlayback, WholeDiscReportsItsTracksAndSeeksByTrack) {
    mount("demo.cue");
    ASSERT_EQ(send("open DODEdevav alias mcidrv "), 0u);
    const long window = number_of("status mcidrv window handle ");
    // The device has a window of its own from the open on; none was given to it.
    EXPECT_TRUE(IsWindow(static_cast<HWND>(window)));
    // The data track and the four MPEG tracks.
    EXPECT_EQ(number_of("status mcidrv number of tracks"), 5);
    send("set mcidrv time format ms");
    const long length = number_of("status mcidrv length ");
    // Four clips of 3 s each: the data track is in the track count above but adds nothing to the
    // length.
    EXPECT_NEAR(length, 4 * 3000, 400);

    ASSERT_EQ(send("set mcidrv time format tmsf "), 0u);
    // In tmsf a bare number is a track, so this goes to the start of track 3 and not to 3 ms.
    ASSERT_EQ(send("seek mcidrv to 3 "), 0u);
    EXPECT_EQ(number_of("status mcidrv current track "), 3);
    EXPECT_EQ(reply_of("status mcidrv position "), "03:00:00:00");
    // Changing the format does not move the device. The same place now reads as the time of the
    // two clips before it, about 6000.
    ASSERT_EQ(send("set mcidrv time format ms "), 0u);
    EXPECT_NEAR(number_of("status mcidrv position "), 2 * 3000, 200);

    // Played across the end of track 2 into track 3 as one medium.
    ShowWindow(static_cast<HWND>(window), SW_SHOW);
    // The join of the two tracks lies near 6000, so this second of play has about 400 ms before it
    // and 600 ms after.
    ASSERT_EQ(send("play mcidrv from 5600 to 6600 notify"), 0u);
    ASSERT_TRUE(wait_notice(3000));
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(number_of("status mcidrv current track "), 3);
    EXPECT_GT(plat::headless::presents(static_cast<HWND>(window)), 20);
}

TEST_F(MpegPlayback, KeysTypedOnTheWholeDiscPictureReachThePlayer) {
    mount("demo.cue");
    ASSERT_EQ(send("open DODEdevav alias mcidrv "), 0u);
    const auto window = static_cast<HWND>(number_of("status mcidrv window handle "));
    ShowWindow(window, SW_SHOW);
    struct Key {
        int vk;
        int ch;
    };
    // Letters must arrive in the case given by the character, not by the key code. Escape comes
    // with no character and is still expected as 0x1b.
    for (const Key k : {Key{'L', 'l'}, Key{'W', 'W'}, Key{VK_ESCAPE, 0}, Key{'3', '3'}}) {
        plat::KeyInput in;
        in.vk = k.vk;
        in.ch = k.ch;
        plat::input_key(window, in);
    }
    pump(50);
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the 3 would become part of the escape.
    EXPECT_EQ(typed, "lW\x1b" "3");
}

TEST_F(MpegPlayback, WholeSuperVideoCdReportsItsTracksSeeksAndShowsTheTracksPictures) {
    mount("svcd.cue");
    ASSERT_EQ(send("open DODEdevav alias mcidrv "), 0u);
    const auto window = static_cast<HWND>(number_of("status mcidrv window handle "));
    ASSERT_TRUE(IsWindow(window));
    // The data track and the two MPEG-2 tracks.
    EXPECT_EQ(number_of("status mcidrv number of tracks"), 3);
    send("set mcidrv time format ms");
    // Two tracks of 2 s each; again the data track has no playing time.
    EXPECT_NEAR(number_of("status mcidrv length "), 2 * 2000, 400);

    ShowWindow(window, SW_SHOW);
    pump(100);
    ASSERT_EQ(send("set mcidrv time format tmsf "), 0u);
    // Track numbers count the MPEG tracks: 2 is the second one, there is no 3.
    EXPECT_EQ(send("seek mcidrv to 3 "), MCIERR_OUTOFRANGE);
    const int before = plat::headless::presents(window);
    ASSERT_EQ(send("seek mcidrv to 2 "), 0u);
    EXPECT_EQ(number_of("status mcidrv current track "), 2);
    EXPECT_EQ(reply_of("status mcidrv position "), "02:00:00:00");
    // Its own wait loop, with the same wrap-proof deadline, because wait_present() watches the
    // window made by load() and there is none here.
    const std::uint32_t end = plat::now_ms() + 2000;
    while (plat::headless::presents(window) <= before && static_cast<std::int32_t>(end - plat::now_ms()) > 0)
        pump(5);
    ASSERT_GT(plat::headless::presents(window), before) << "no picture after the seek";
    // The first picture of the second track is its clip's own first picture.
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::read_client_pixels(window, shown, w, h));
    // The device's own window is 480x480 here, so the picture is compared at that size, with no
    // scaling to 640x480.
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 480);
    for (auto& px : shown) px &= 0x00FFFFFF;
    const auto expected = mpegtest::ffmpeg_frame(fixture("svcd_track2.mpg"), 0.0, 0.5 / 29.97, w, h);
    ASSERT_FALSE(expected.empty());
    EXPECT_GE(mpegtest::psnr(shown, expected), 30.0);

    // Starts at the second track, where the seek left the device, and ends with the disc about 2 s
    // later, well inside the 4 s allowed.
    ASSERT_EQ(send("play mcidrv notify"), 0u);
    ASSERT_TRUE(wait_notice(4000));
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_GT(plat::headless::presents(window), before + 30);
}

// An MPEG file kept as an ordinary Form 1 file on a disc (not a Video CD track).
TEST_F(MpegPlayback, Form1DiscFilePlaysToItsEnd) {
    const char letter = mount("svcd.cue");
    const std::string path = std::string(1, letter) + ":\\CLIP.MPG";
    plat::DiscFileInfo info;
    ASSERT_EQ(plat::find_disc_file(path, info), plat::CdStatus::ok);
    // Guards the fixture: if the file were stored as Form 2, the test would pass without touching
    // the Form 1 path it is there for.
    ASSERT_FALSE(info.form2);
    load(path);
    send("set mcidrv time format ms");
    EXPECT_NEAR(number_of("status mcidrv length "), 2000, 200);
    const std::uint32_t took = play_and_wait("play mcidrv notify", 5000);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_NEAR(static_cast<double>(took), 2000, 300);
    EXPECT_GT(plat::headless::presents(video), 30);
}

TEST_F(MpegPlayback, WholeDiscWithoutAVideoCdSaysSo) {
    // The open succeeds without a disc. The error comes with the first command that needs one.
    ASSERT_EQ(send("open DODEdevav alias mcidrv "), 0u);
    MCIERROR e = send("status mcidrv length ");
    EXPECT_EQ(e, MCIERR_NO_DISC);
    EXPECT_EQ(error_text(e), "There is no Video CD in the CD-ROM drives.");
}

// ---------------------------------------------------------------------------------------------
// Damaged streams end with a failure notice.

struct DamageCase {
    const char* name;
    bool cut_after_load;  // else: garbled before the load
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }


class DamagedStream : public MpegPlayback, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStream, EndsWithFailureNeverACrash) {
    const std::string copy = windir + "/damaged.mpg";
    // The damage is done to a copy, so the shared fixture stays whole for the other tests.
    std::filesystem::copy_file(fixture("mpeg1_sine.mpg"), copy);
    const auto size = std::filesystem::file_size(copy);
    if (!GetParam().cut_after_load) {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        // A fixed seed writes the same bytes on each run, so a failure can be repeated.
        std::mt19937 rng(7);
        // The first 40 % stay intact, so the load succeeds and the play begins: of 1000000 bytes,
        // those from 400000 on are overwritten. The file keeps its size.
        f.seekp(static_cast<std::streamoff>(size * 4 / 10));
        for (auto i = size * 4 / 10; i < size; ++i) f.put(static_cast<char>(rng()));
    }
    load(copy);
    // Cut while the device already has the file loaded, so the data ends well before the length
    // worked out at the load.
    if (GetParam().cut_after_load) std::filesystem::resize_file(copy, size / 2);
    // Far more than the clip's 3 s. A play that hangs on the damage fails for want of a notice and
    // does not block the run.
    play_and_wait("play mcidrv notify", 8000);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_FAILURE);
    // The device stays usable.
    EXPECT_EQ(reply_of("status mcidrv mode"), "stopped");
    // The failed play must not have left the device unable to seek in the same file.
    EXPECT_EQ(send("seek mcidrv to start "), 0u);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStream,
                         ::testing::Values(DamageCase{"garbled_tail", false}, DamageCase{"cut_while_loaded", true}),
                         [](const auto& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------------------------------------
// Streams whose clock jumps: two pieces joined end to end, made at test time by FFmpeg (and put
// on a disc by vcdimager). The second piece's clock starts again, or jumps far ahead.

struct JoinCase {
    const char* name;
    const char* target;       // FFmpeg's target, for the pieces
    const char* disc_type;    // vcdimager's, for the disc
    // Given in seconds. A negative value makes the second piece start from 0 again, so the clock
    // falls back at the join.
    double second_clock_at;   // where the second piece's clock starts (< 0: again from 0)
    bool transport = false;   // the pieces as transport streams
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinedPlayback : public MpegPlayback, public ::testing::WithParamInterface<JoinCase> {
protected:
    void SetUp() override {
        // The base comes first because the load() further down needs the driver it sets up.
        MpegPlayback::SetUp();
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        dir = (std::filesystem::temp_directory_path() / ("vornet-joined-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        const JoinCase& c = GetParam();
        // The pieces differ in pattern and in length, 3 s and 4 s, so a picture taken from the
        // wrong piece cannot pass for the right one.
        first = mpegtest::make_piece(dir, "first", c.target, "testsrc", 3);
        second = mpegtest::make_piece(dir, "second", c.target, "testsrc2", 4, c.second_clock_at);
        ASSERT_FALSE(first.empty() || second.empty());
        if (c.transport) {
            // From here on both names stand for the transport stream versions, which the join and
            // the later comparisons use.
            first = mpegtest::as_transport_stream(first);
            second = mpegtest::as_transport_stream(second);
            ASSERT_FALSE(first.empty() || second.empty());
        }
        joined = dir + (c.transport ? "/joined.ts" : "/joined.mpg");
        ASSERT_TRUE(mpegtest::join_files(joined, {first, second}));
        // The first piece's length, as the driver gives it for the piece alone.
        load(first);
        send("set mcidrv time format ms");
        first_ms = number_of("status mcidrv length ");
        ASSERT_GT(first_ms, 2500);
        // The alias must be free again, as each test opens the device anew. The window goes as
        // well, since load() makes another.
        ASSERT_EQ(send("close mcidrv"), 0u);
        DestroyWindow(video);
    }
    void TearDown() override {
        // The base cleans up first, so the directory is removed after the driver side has been
        // taken down.
        MpegPlayback::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Plays from a second before the join to 1.5 s after it: on time, with its pictures shown.
    void play_across_the_join(HWND window) {
        const int before = plat::headless::presents(window);
        const std::uint32_t took = play_and_wait(
            "play mcidrv from " + std::to_string(first_ms - 1000) + " to " + std::to_string(first_ms + 1500) + " notify",
            6000);
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
        EXPECT_NEAR(static_cast<double>(took), 2500.0, 300.0);
        // 70 % of the 2.5 s at 29.97 pictures a second, so 52 presents. A play that kept time but
        // froze its picture at the join would fall short.
        EXPECT_GE(plat::headless::presents(window) - before, static_cast<int>(2.5 * 29.97 * 0.7));
        EXPECT_EQ(number_of("status mcidrv position "), first_ms + 1500);
    }
    std::string dir, first, second, joined;
    // Where the second piece begins on the joined stream's time line. Times past the join are
    // built from it: first_ms + 2000 is 2 s into the second piece.
    long first_ms = 0;
};

TEST_P(JoinedPlayback, AFilePlaysAcrossTheJoinAndSeeksIntoTheSecondPiece) {
    load(joined);
    // A window of the picture's shown size, so the picture fills it.
    int x = 0, y = 0, width = 0, height = 0;
    // The shown size differs between the targets, so it is asked of the device. All four numbers
    // must be read, or the new window would have no size.
    ASSERT_EQ(std::sscanf(reply_of("where mcidrv source ").c_str(), "%d %d %d %d", &x, &y, &width, &height), 4);
    DestroyWindow(video);
    video = make_window(width, height);
    ASSERT_EQ(send("window mcidrv handle " + std::to_string(video) + " "), 0u);
    send("set mcidrv time format ms");
    // The plain sum of 3 s and 4 s, whatever the clocks say: a jump of 20000 s at the join must
    // not show up in the length.
    EXPECT_NEAR(number_of("status mcidrv length "), 7000, 150);
    play_across_the_join(video);

    // A seek into the second piece shows that piece's own picture of that time.
    const int before = plat::headless::presents(video);
    ASSERT_EQ(send("seek mcidrv to " + std::to_string(first_ms + 2000) + " "), 0u);
    ASSERT_TRUE(wait_present(before, 2000));
    EXPECT_EQ(number_of("status mcidrv position "), first_ms + 2000);
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::read_client_pixels(video, shown, w, h));
    for (auto& px : shown) px &= 0x00FFFFFF;
    // Time 2.0 of the second piece alone, because the seek went 2000 ms past the join. Decoding
    // the piece by itself keeps the clock jump out of the expected picture.
    const auto expected = mpegtest::ffmpeg_frame(second, 2.0, 0.5 / 29.97, w, h);
    ASSERT_FALSE(expected.empty());
    EXPECT_GE(mpegtest::psnr(shown, expected), 30.0);
}

// The same pieces as the one MPEG track of a disc, read through the drive layer.
TEST_P(JoinedPlayback, ADiscTrackOfThePiecesPlaysAcrossTheJoin) {
    if (GetParam().transport) GTEST_SKIP() << "a disc's tracks are program streams";
    const std::string cmd = "vcdimager -q -t " + std::string(GetParam().disc_type) + " -c '" + dir + "/disc.cue' -b '" +
                            dir + "/disc.bin' '" + joined + "' >/dev/null 2>&1";
    // The tool's output is thrown away, so its exit status is the one sign of failure; the message
    // gives the command to run by hand.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    plat::MountResult r = plat::mount_source(dir + "/disc.cue");
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(send("open DODEdevav alias mcidrv "), 0u);
    const auto window = static_cast<HWND>(number_of("status mcidrv window handle "));
    ASSERT_TRUE(IsWindow(window));
    send("set mcidrv time format ms");
    // Twice the slack allowed for the plain file, as the length is now that of a disc track.
    EXPECT_NEAR(number_of("status mcidrv length "), 7000, 300);
    ShowWindow(window, SW_SHOW);
    pump(100);
    play_across_the_join(window);
}

// Two cases restart the clock on program streams of different kinds, one jumps forward to 20000 s,
// and one restarts it in a transport stream. The last has no disc type, since the disc test skips
// it.
INSTANTIATE_TEST_SUITE_P(Joins, JoinedPlayback,
                         ::testing::Values(JoinCase{"joined_vcd", "ntsc-vcd", "vcd2", -1},
                                           JoinCase{"joined_svcd", "ntsc-svcd", "svcd", -1},
                                           JoinCase{"forward_20000s", "ntsc-vcd", "vcd2", 20000},
                                           JoinCase{"joined_ts", "ntsc-svcd", "", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
