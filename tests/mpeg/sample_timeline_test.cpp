// The sound timeline of the MPEG engine on its own: holes, overlaps, jumps and the start of a
// seek by byte, with samples whose values say where they came from.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/devices/mpeg/sample_timeline.h"

using plat::mpeg::SampleTimeline;

namespace {

// At 1000 frames a second: 20 frames of jitter are tolerated, a jump of 60000 starts over.
constexpr int kRate = 1000;

// One value for each timeline call that changes its state, so a case can be written as a table row
// and replayed by the switch in the test body.
enum class Op { start_at, start_unknown, append, append_next, silence, resolve, consume };
// Fields an operation has no use for stay zero. A zero count is harmless for the starts and
// resolve, as the sample buffer built for the step is then just empty.
struct Step {
    Op op;
    std::int64_t at = 0;     // start_at, append, resolve
    std::int64_t count = 0;  // append, append_next, silence, consume
    std::int16_t value = 0;  // every sample of an append
};

// The expected values describe the timeline after the last step; nothing is checked between steps.
// Normally next minus pending_start is the number of pending frames (110 - 100 = 10 in the first
// case), but not after a jump with sound still pending.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::int64_t pending_start;
    const char* pending;  // runs of values: "1x10 0x40 2x10"
    std::int64_t next;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failure show the case's name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Step start_at(std::int64_t at) { return {Op::start_at, at}; }
Step start_unknown() { return {Op::start_unknown}; }
Step append(std::int64_t at, std::int64_t count, std::int16_t v) { return {Op::append, at, count, v}; }
// The 0 only fills the position field: untimed sound carries no position, and the switch does not
// pass one on.
Step append_next(std::int64_t count, std::int16_t v) { return {Op::append_next, 0, count, v}; }
Step silence(std::int64_t count) { return {Op::silence, 0, count}; }
Step resolve(std::int64_t at) { return {Op::resolve, at}; }
Step consume(std::int64_t count) { return {Op::consume, 0, count}; }

// Run-length text of the pending sound, read from the first sample of each two-sample frame;
// channels_agree covers the second. Neighbouring runs of equal value merge into one, so sounds to
// be told apart need different values, and 0 reads as silence. Nothing pending gives an empty
// string.
std::string runs(SampleTimeline& t) {
    std::string s;
    const std::int16_t* p = t.pending();
    const std::int64_t n = t.pending_frames();
    // There is no increment because the body moves i to the end of the run. The inner loop first
    // compares frame i with itself, so j passes i and the loop ends.
    for (std::int64_t i = 0; i < n;) {
        std::int64_t j = i;
        while (j < n && p[2 * j] == p[2 * i]) ++j;
        if (!s.empty()) s += ' ';
        s += std::to_string(p[2 * i]) + "x" + std::to_string(j - i);
        i = j;
    }
    return s;
}

bool channels_agree(SampleTimeline& t) {
    for (std::int64_t i = 0; i < t.pending_frames(); ++i)
        if (t.pending()[2 * i] != t.pending()[2 * i + 1]) return false;
    return true;
}

class Timeline : public ::testing::TestWithParam<Case> {};

TEST_P(Timeline, PutsTheSoundInItsPlace) {
    SampleTimeline t(kRate);
    for (const Step& s : GetParam().steps) {
        // Two samples per frame. The buffer lives for this step only, while the pending sound is
        // read after the last step.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(s.count) * 2, s.value);
        switch (s.op) {
            case Op::start_at: t.start_at(s.at); break;
            case Op::start_unknown: t.start_unknown(); break;
            case Op::append: t.append(samples.data(), s.at, s.count); break;
            case Op::append_next: t.append_next(samples.data(), s.count); break;
            case Op::silence: t.append_silence(s.count); break;
            case Op::resolve: t.resolve(s.at); break;
            case Op::consume: t.consume(s.count); break;
        }
    }
    EXPECT_EQ(runs(t), GetParam().pending);
    EXPECT_EQ(t.pending_start(), GetParam().pending_start);
    EXPECT_EQ(t.next_sample(), GetParam().next);
    EXPECT_TRUE(channels_agree(t));
}

// Positions are compared with the next expected frame. Sound at 25 when 10 is expected is 15 off,
// within the 20 tolerated, so it is simply joined on; at 50 it is 40 off and 40 frames of silence
// go in. Sound at 50 when 100 is expected loses its first 50 frames.
INSTANTIATE_TEST_SUITE_P(Cases, Timeline, ::testing::Values(
    Case{"in_order", {start_at(100), append(100, 5, 1), append(105, 5, 2)}, 100, "1x5 2x5", 110},
    Case{"jitter_is_kept_in_line", {start_at(0), append(0, 10, 1), append(25, 10, 2), append(15, 10, 3)},
         0, "1x10 2x10 3x10", 30},
    Case{"hole_becomes_silence", {start_at(0), append(0, 10, 1), append(50, 10, 2)}, 0, "1x10 0x40 2x10", 60},
    Case{"overlap_is_dropped", {start_at(0), append(0, 100, 1), append(50, 100, 2)}, 0, "1x100 2x50", 150},
    Case{"sound_wholly_behind_is_dropped", {start_at(0), append(0, 100, 1), append(10, 20, 2)}, 0, "1x100", 100},
    Case{"sound_before_the_target_is_dropped", {start_at(1000), append(900, 200, 1)}, 1000, "1x100", 1100},
    Case{"late_start_after_a_seek_is_silence", {start_at(1000), append(1100, 10, 1)}, 1000, "0x100 1x10", 1110},
    Case{"jump_restarts_without_silence", {start_at(0), append(0, 10, 1), append(100000, 10, 2)},
         0, "1x10 2x10", 100010},
    Case{"jump_with_nothing_pending_starts_there",
         {start_at(0), append(0, 10, 1), consume(10), append(100000, 10, 2)}, 100000, "2x10", 100010},
    Case{"byte_seek_first_sound_fixes_the_line", {start_unknown(), append(5000, 10, 1)}, 5000, "1x10", 5010},
    Case{"byte_seek_resolved_later_drops_the_lead",
         {start_unknown(), append(5000, 10, 1), resolve(5004)}, 5004, "1x6", 5010},
    Case{"byte_seek_resolved_earlier_pads_with_silence",
         {start_unknown(), append(5000, 10, 1), resolve(4990)}, 4990, "0x10 1x10", 5010},
    Case{"byte_seek_resolved_before_any_sound", {start_unknown(), resolve(700), append(700, 5, 1)}, 700, "1x5", 705},
    Case{"untimed_sound_follows_on", {start_at(40), append(40, 10, 1), append_next(10, 2)}, 40, "1x10 2x10", 60},
    Case{"untimed_sound_first_after_a_byte_seek", {start_unknown(), append_next(10, 1)}, 0, "1x10", 10},
    Case{"missing_sound_filled_with_silence", {start_at(0), append(0, 10, 1), silence(30), append(40, 5, 2)},
         0, "1x10 0x30 2x5", 45},
    Case{"consumed_front_keeps_the_rest_in_order",
         {start_at(0), append(0, 10, 1), consume(6), append(10, 10, 2), consume(5), append(20, 3, 3)},
         11, "2x9 3x3", 23},
    Case{"a_seek_forgets_what_was_pending", {start_at(0), append(0, 10, 1), start_at(500)}, 500, "", 500}));

// The limit is a position on the timeline, not a number of frames, and the answer counts from the
// start of the pending sound.
TEST(Timeline, MovesNoSoundPastTheToPoint) {
    SampleTimeline t(kRate);
    t.start_at(50);
    std::vector<std::int16_t> s(200, 1);
    t.append(s.data(), 50, 100);
    // With frames 50 to 150 pending, an end of 80 leaves 80 - 50 = 30 to move. Ends at or before
    // 50 give 0, those past 150 give the whole 100, and -1 means no limit.
    struct { std::int64_t end; std::int64_t movable; } cases[] = {{-1, 100}, {80, 30}, {150, 100}, {500, 100}, {40, 0}, {50, 0}};
    for (auto c : cases) EXPECT_EQ(t.movable(c.end), c.movable) << "end " << c.end;
}

}  // namespace
