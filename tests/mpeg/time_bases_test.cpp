// The clocks of a stream laid end to end: where a timestamp lands on the timeline, and what
// counts as a jump of the clock as packets come.
#include <gtest/gtest.h>

#include "platform/devices/mpeg/time_bases.h"

namespace {

using plat::mpeg::ClockWatch;
using plat::mpeg::kJumpTicks;
using plat::mpeg::TimeBases;

constexpr std::int64_t kSecond = 90000;

// Three pieces: 0.5 s to 3.5 s; a clock that starts again at 0.5 s and runs 4 s; a clock that
// jumps to 20000 s and runs 2 s.
TimeBases three_pieces() {
    TimeBases b;
    b.reset(kSecond / 2, kSecond / 2);
    b.add(1000000, 3 * kSecond + kSecond / 2, kSecond / 2);
    b.add(2500000, 4 * kSecond + kSecond / 2, 20000 * kSecond);
    b.set_end(20002 * kSecond);
    return b;
}

TEST(TimeBases, PiecesFollowOneAnotherOnTheTimeline) {
    const TimeBases b = three_pieces();
    EXPECT_EQ(b.start(), kSecond / 2);
    EXPECT_EQ(b.end() - b.start(), 9 * kSecond);
    struct Case {
        std::int64_t byte, ts, timeline;
    };
    for (const Case& c : {
             Case{0, kSecond / 2, kSecond / 2},                          // the first clock keeps its times
             Case{999999, 3 * kSecond, 3 * kSecond},
             Case{1000000, kSecond / 2, 3 * kSecond + kSecond / 2},      // the second starts where the first ended
             Case{2400000, 4 * kSecond, 7 * kSecond},
             Case{2500000, 20000 * kSecond, 7 * kSecond + kSecond / 2},
             Case{2499000, 20000 * kSecond + 10, 7 * kSecond + kSecond / 2 + 10},  // early packet of the third
             Case{2500100, 4 * kSecond + kSecond / 3, 7 * kSecond + kSecond / 3},  // late packet of the second
             Case{9999999, 20002 * kSecond, 9 * kSecond + kSecond / 2},
         }) {
        EXPECT_EQ(b.to_timeline(c.byte, c.ts), c.timeline) << c.byte << " " << c.ts;
    }
    EXPECT_EQ(b.piece_at_time(kSecond), 0u);
    EXPECT_EQ(b.piece_at_time(3 * kSecond + kSecond / 2), 1u);
    EXPECT_EQ(b.piece_at_time(8 * kSecond), 2u);
    EXPECT_EQ(b.piece_at_time(100 * kSecond), 2u);
    EXPECT_EQ(b.piece_at_byte(1500000), 1u);
    EXPECT_EQ(b.end_byte_of(1), 2500000);
    EXPECT_EQ(b.end_byte_of(2), -1);
}

TEST(ClockWatch, AJumpIsMoreThanASecondBackOrBeyondTheLatest) {
    constexpr std::int64_t kFrame = 3003;
    ClockWatch w;
    EXPECT_FALSE(w.jumps(0, 123456789));  // nothing seen: nothing to jump from
    w.see(0, 10 * kSecond, kFrame);
    // The other stream's first packet may lie a while off.
    EXPECT_FALSE(w.jumps(1, 10 * kSecond - 2 * kSecond));
    EXPECT_FALSE(w.jumps(1, 10 * kSecond + 2 * kSecond));
    EXPECT_TRUE(w.jumps(1, 10 * kSecond + 20 * kSecond));
    w.see(1, 10 * kSecond - kSecond / 2, 2160);  // sound half a second behind the pictures is usual
    struct Case {
        int track;
        std::int64_t ts;
        bool jump;
    };
    for (const Case& c : {
             Case{0, 10 * kSecond + kFrame, false},
             Case{0, 10 * kSecond - kSecond / 10, false},           // a picture shown before the last decoded
             Case{0, 10 * kSecond - kJumpTicks - 1, true},          // back by more than a second
             Case{1, 10 * kSecond - kSecond / 2 - kJumpTicks + 1, false},
             Case{1, 9 * kSecond - kSecond / 2 - 1, true},
             Case{1, 10 * kSecond + kFrame + kJumpTicks, false},    // sound ahead, within a second of the latest
             Case{1, 10 * kSecond + kFrame + kJumpTicks + 1, true},  // forward, past the latest by more than a second
             Case{0, 20000 * kSecond, true},
         }) {
        EXPECT_EQ(w.jumps(c.track, c.ts), c.jump) << c.track << " " << c.ts;
    }
    w.reset();
    EXPECT_FALSE(w.jumps(0, 0));
}

// Jumps met while reading are bridged: the clock goes on from the latest time, and what the
// bridges took out (or put in) is counted.
TEST(ClockWatch, FollowingBridgesTheJumps) {
    constexpr std::int64_t kFrame = 3600;  // 25 pictures a second
    ClockWatch w;
    struct Step {
        std::int64_t ts, followed;
    };
    const std::int64_t far = 20000 * kSecond;
    for (const Step& s : {
             Step{kSecond, kSecond},
             Step{kSecond + kFrame, kSecond + kFrame},
             Step{far, kSecond + 2 * kFrame},                 // forward by 20000 s: bridged
             Step{far + kFrame, kSecond + 3 * kFrame},
             Step{far + kFrame / 2, kSecond + 3 * kFrame - kFrame / 2},  // a little back: no jump
             Step{5 * kSecond, kSecond + 4 * kFrame},         // back to a clock near the start: bridged
             Step{5 * kSecond + kFrame, kSecond + 5 * kFrame},
         }) {
        EXPECT_EQ(w.follow(0, s.ts, kFrame), s.followed) << s.ts;
    }
    // From the first to the last packet the stream's clock went on by 4 s, the timeline by five
    // pictures: the bridges took out the rest.
    EXPECT_EQ(w.bridged(), 4 * kSecond - 4 * kFrame);
}

}  // namespace
