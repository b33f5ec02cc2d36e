// The built-in CD audio device on the fixture disc whose track 3 is CD-DA (a 1 kHz tone on the
// left, 2 s): track addressing in tmsf, plays to the end of a track, pause and resume from the
// paused place, and the notifications of interrupted plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "platform/audio_out.h"
#include "platform/cdrom.h"
#include "platform/host.h"
#include "tests/mpeg/driver_test.h"

using namespace win;
using mpegtest::DriverTest;

namespace {

// The tests give and read positions as track:minute:second:frame, because the device is put in
// tmsf here. The base SetUp runs first: it makes the window that send() names as the receiver of
// notices.
class CdAudio : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        mount("cdda.cue");
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with a
        // device that did not open.
        ASSERT_EQ(send("open cdaudio alias cdda "), 0u);
        ASSERT_EQ(send("set cdda time format tmsf "), 0u);
    }
};

TEST_F(CdAudio, PlaysTheAudioTrackToItsEndThroughTheSink) {
    EXPECT_EQ(number_of("status cdda number of tracks "), 3);
    plat::headless_clear_played_samples();
    const std::uint32_t t0 = plat::now_ms();
    ASSERT_EQ(send("play cdda from 3 notify "), 0u);
    ASSERT_TRUE(wait_notice(5000));
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    // The track runs to the end of the disc: its 2 s tone and the silence written after it.
    const auto played = plat::headless_played_samples();
    // The samples are interleaved stereo, so half their count is the number of frames, 44100 to
    // the second.
    const double seconds = played.size() / 2 / 44100.0;
    // at_ms is taken when the notice reaches the window, so this compares the real time the play
    // took with the length of the sound handed to the sink.
    EXPECT_NEAR(notices.back().at_ms - t0, seconds * 1000, 200);
    EXPECT_GE(seconds, 1.9);
    // From 0.1 s (frame 4410) to 1.5 s (frame 15 * 4410), well inside the 2 s tone, so neither its
    // start nor the silence after it disturbs the measured frequency.
    std::vector<std::int16_t> tone(played.begin() + 2 * 4410, played.begin() + 2 * 4410 * 15);
    EXPECT_NEAR(mpegtest::tone_frequency(tone, 0, 44100), 1000, 10);
    EXPECT_EQ(reply_of("status cdda current track "), "3");
}

TEST_F(CdAudio, PlayWithoutFromResumesWhereItWasPaused) {
    ASSERT_EQ(send("play cdda from 3 notify "), 0u);
    pump(600);
    ASSERT_EQ(send("pause cdda "), 0u);
    const std::string at = reply_of("status cdda position ");
    // Only track and minute are compared, because the exact frame depends on how far the play got
    // in 600 ms.
    EXPECT_EQ(at.substr(0, 6), "03:00:") << at;
    // Time spent paused must not move the position.
    pump(400);
    EXPECT_EQ(reply_of("status cdda position "), at);
    EXPECT_EQ(reply_of("status cdda mode"), "paused");
    plat::headless_clear_played_samples();
    ASSERT_EQ(send("play cdda notify "), 0u);
    ASSERT_TRUE(wait_notice(5000));
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    // Two commands asked for a notice, but the second took up the paused play, so exactly one
    // arrives.
    ASSERT_EQ(notices.size(), 1u) << "the play went on: no superseded notice";
    // Only what was left of the track was played.
    const int in_track = std::stoi(at.substr(6, 2)) * 75 + std::stoi(at.substr(9, 2));
    plat::TrackInfo t3;
    ASSERT_EQ(plat::drive_track_info(plat::cd_drives().front(), 3, t3), plat::CdStatus::ok);
    const double left = plat::headless_played_samples().size() / 2 / 44100.0;
    // With in_track at 45, the sink must have got the length of the track less 45 sectors. The
    // tolerance of 0.05 s is under 4 sectors, so a play begun again from the start of the track
    // would fail here.
    EXPECT_NEAR(left, (t3.length_sectors - in_track) / 75.0, 0.05);
    // 600 ms of playing is 45 sectors at 75 to the second; 15 sectors either way allow 0.2 s for
    // the pace of the play.
    EXPECT_NEAR(in_track, 45, 15);
}

struct CdInterrupt {
    const char* name;
    const char* command;
    // The codes of all notices in order of arrival. An empty list means that the command must
    // leave the pending play unanswered.
    std::vector<WPARAM> expected;
};
// googletest finds PrintTo through the type of its argument and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const CdInterrupt& c, std::ostream* os) { *os << c.name; }


class CdAudioInterrupt : public CdAudio, public ::testing::WithParamInterface<CdInterrupt> {};

// The command falls 300 ms into a track of about 2 s, and the check comes 300 ms later. No play
// can have reached its end by then, so a second play adds no success of its own to the list.
TEST_P(CdAudioInterrupt, PostsWhatBecameOfThePendingPlay) {
    ASSERT_EQ(send("play cdda from 3 notify "), 0u);
    pump(300);
    ASSERT_EQ(send(GetParam().command), 0u);
    pump(300);
    std::vector<WPARAM> got;
    for (const auto& n : notices) got.push_back(n.code);
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Interrupts, CdAudioInterrupt,
                         ::testing::Values(CdInterrupt{"stop", "stop cdda ", {MCI_NOTIFY_ABORTED}},
                                           CdInterrupt{"close", "close cdda ", {MCI_NOTIFY_ABORTED}},
                                           CdInterrupt{"another_play", "play cdda from 3 notify ", {MCI_NOTIFY_SUPERSEDED}},
                                           CdInterrupt{"pause", "pause cdda ", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A seek moves the play without ending it: playing goes on from the target with the pending
// notice, paused stays paused there, stopped stays stopped there.
struct CdSeekCase {
    const char* name;
    // These bring the device to the state under test. The list is empty for a stopped device,
    // which is how it stands after opening.
    std::vector<const char*> before;  // each followed by 300 ms
    const char* mode;                 // after the seek
    const char* go_on;                // what then plays to the end (nothing: it plays already)
};
void PrintTo(const CdSeekCase& c, std::ostream* os) { *os << c.name; }

class CdAudioSeek : public CdAudio, public ::testing::WithParamInterface<CdSeekCase> {};

TEST_P(CdAudioSeek, KeepsWhatTheDeviceWasDoing) {
    for (const char* c : GetParam().before) {
        ASSERT_EQ(send(c), 0u) << c;
        pump(300);
    }
    // The seek must leave this count alone, and the end of the track must then raise it by exactly
    // one.
    const std::size_t notices_before = notices.size();
    // Drops the sound from before the seek, so that the last check measures only what follows the
    // target.
    plat::headless_clear_played_samples();
    // Track 3, one second in: 75 sectors after the start of the track, the same 75 that the last
    // check takes off its length.
    ASSERT_EQ(send("seek cdda to 3:0:1:0 "), 0u);
    pump(300);
    EXPECT_EQ(reply_of("status cdda mode"), GetParam().mode);
    const std::string at = reply_of("status cdda position ");
    // A device at rest reports the target itself. One that plays has moved on by about 300 ms, so
    // the frames are left out and only the second is compared.
    if (*GetParam().go_on) EXPECT_EQ(at, "03:00:01:00");
    else EXPECT_EQ(at.substr(0, 8), "03:00:01") << at;
    EXPECT_EQ(notices.size(), notices_before) << "the seek ended nothing";
    // A device that kept playing is sent nothing: the notice awaited below is the one its first
    // play asked for.
    if (*GetParam().go_on) ASSERT_EQ(send(GetParam().go_on), 0u);
    ASSERT_TRUE(wait_notice(5000));
    EXPECT_EQ(notices.back().code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(notices.size(), notices_before + 1);
    // What was played since the seek is the track from its first second on.
    plat::TrackInfo t3;
    ASSERT_EQ(plat::drive_track_info(plat::cd_drives().front(), 3, t3), plat::CdStatus::ok);
    const double played = plat::headless_played_samples().size() / 2 / 44100.0;
    EXPECT_NEAR(played, (t3.length_sectors - 75) / 75.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    States, CdAudioSeek,
    ::testing::Values(CdSeekCase{"playing", {"play cdda from 3 notify "}, "playing", ""},
                      CdSeekCase{"paused", {"play cdda from 3 notify ", "pause cdda "}, "paused", "resume cdda notify "},
                      CdSeekCase{"stopped", {}, "stopped", "play cdda notify "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CdAudio, RefusesDataTracksAndBadPositions) {
    // The whole range is refused because it starts in a data track, although it reaches to audio
    // track 3.
    EXPECT_EQ(send("play cdda from 2 to 3 notify "), MCIERR_OUTOFRANGE);
    EXPECT_EQ(send("play cdda from 9 notify "), MCIERR_OUTOFRANGE);
    EXPECT_EQ(send("play cdda from x notify "), MCIERR_BAD_INTEGER);
    EXPECT_EQ(error_text(MCIERR_OUTOFRANGE), "The position is outside the audio tracks of the disc.");
    // A refused command posts no notice, even when it asked for one.
    EXPECT_TRUE(notices.empty());
}

// ---------------------------------------------------------------------------------------------
// A disc whose audio sectors cannot be read from some sector on (a scratch, a dying drive).

class UnreadableAudioSource : public plat::DriveSource {
public:
    // The count starts at the first sector of the audio track, not at the start of the disc.
    explicit UnreadableAudioSource(std::int32_t readable_sectors) : readable_(readable_sectors) {}
    std::string name() const override { return "scratched"; }
    plat::CdStatus track_range(plat::TrackRange& out) override {
        out = {1, 2};
        return plat::CdStatus::ok;
    }
    plat::CdStatus track_info(int track, plat::TrackInfo& out) override {
        // Data fills sectors 0 to 299 and audio 300 to 524, so the two tracks meet without a gap.
        if (track == 1) out = {1, plat::kControlData, 0, kAudioStart};
        else if (track == 2) out = {2, 0, kAudioStart, kAudioSectors};
        else return plat::CdStatus::bad_track;
        return plat::CdStatus::ok;
    }
    std::int32_t end_lsn() override { return kAudioStart + kAudioSectors; }
    bool has_raw_sectors() const override { return true; }
    plat::CdStatus read_raw_sector(std::int32_t, std::span<std::uint8_t, plat::kRawSectorBytes>) override {
        return plat::CdStatus::read_error;
    }
    plat::CdStatus read_audio_sectors(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out) override {
        // A read is given whole or refused whole. With 60 readable sectors the limit is sector
        // 360: ten sectors from 350 are read, ten from 351 fail.
        if (lsn + static_cast<std::int32_t>(count) > kAudioStart + readable_) return plat::CdStatus::read_error;
        std::fill(out.begin(), out.end(), std::uint8_t{0x10});
        return plat::CdStatus::ok;
    }

private:
    static constexpr std::int32_t kAudioStart = 300, kAudioSectors = 225;  // 3 s of audio
    std::int32_t readable_;
};

struct ReadFailure {
    const char* name;
    // With 0 the very first read fails; with 60 up to 0.8 s of sound (60 / 75) can be read before
    // the failure.
    std::int32_t readable_sectors;
};
void PrintTo(const ReadFailure& c, std::ostream* os) { *os << c.name; }

class CdAudioReadFailure : public DriverTest, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(CdAudioReadFailure, PostsFailureAndStaysUsable) {
    ASSERT_TRUE(plat::mount_drive_source(std::make_unique<UnreadableAudioSource>(GetParam().readable_sectors)));
    ASSERT_EQ(send("open cdaudio alias cdda "), 0u);
    ASSERT_EQ(send("set cdda time format tmsf "), 0u);
    EXPECT_EQ(number_of("status cdda number of tracks "), 2);
    // The second round shows that a failed play leaves the device able to take another, which gets
    // its own failure notice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(send("play cdda from 2 notify "), 0u);
        // 4 s is longer than the 3 s track, so a play that wrongly ran through to the end would
        // still be seen, by its code.
        ASSERT_TRUE(wait_notice(4000)) << "no notice for play " << attempt;
        EXPECT_EQ(notices.back().code, MCI_NOTIFY_FAILURE);
        EXPECT_EQ(reply_of("status cdda mode"), "stopped");
    }
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(send("close cdda "), 0u);
}

INSTANTIATE_TEST_SUITE_P(Where, CdAudioReadFailure,
                         ::testing::Values(ReadFailure{"first_sector", 0}, ReadFailure{"mid_track", 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
