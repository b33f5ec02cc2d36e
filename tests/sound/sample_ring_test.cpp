// The ring of samples in front of the sound card: what goes in comes out in order, across the
// wrap and while it grows, copied or added into a mix.
#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <vector>

#include "platform/backends/sdl/sample_ring.h"

namespace {

struct RingCase {
    const char* name;
    std::vector<int> steps;  // >0: write that many, <0: read that many
};
// Lets the test framework print a case by its name instead of its raw bytes. It is found through
// the argument's type, so it must stay in RingCase's namespace.
void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class Ring : public ::testing::TestWithParam<RingCase> {};

// Writes a running count and expects the same count back, so a lost, repeated or swapped sample
// shows at once. The case of 70000 samples exceeds the range of int16_t, but both counters wrap
// alike and still agree.
TEST_P(Ring, GivesBackWhatWentInInOrder) {
    plat::SampleRing ring;
    std::int16_t next_in = 0, next_out = 0;
    std::size_t held = 0;
    for (int step : GetParam().steps) {
        if (step > 0) {
            std::vector<std::int16_t> in(static_cast<std::size_t>(step));
            for (auto& v : in) v = next_in++;
            ring.write(in.data(), in.size());
            held += in.size();
        } else {
            std::vector<std::int16_t> out(static_cast<std::size_t>(-step), -1);
            const std::size_t got = ring.read(out.data(), out.size());
            // A read may give less than was asked: with 10 held, asking for 50 gives 10.
            ASSERT_EQ(got, std::min(out.size(), held));
            for (std::size_t i = 0; i < got; ++i) ASSERT_EQ(out[i], next_out++) << "sample " << i;
            held -= got;
        }
        ASSERT_EQ(ring.size(), held);
    }
}

// Each case ends with an empty ring. In grows_while_wrapped, 1000 samples are left before 30000
// more arrive, and the last read takes all 31000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ring,
    ::testing::Values(RingCase{"in_and_out", {100, -100}},
                      RingCase{"more_asked_than_held", {10, -50, 5, -5}},
                      RingCase{"across_the_wrap", {16000, -15000, 10000, -11000}},
                      RingCase{"grows_while_wrapped", {16000, -15000, 30000, -31000}},
                      RingCase{"grows_from_empty", {70000, -1, -69999}},
                      RingCase{"many_small_blocks", {4096, -1000, 4096, -1000, 4096, -1000, 20000, -30000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Ring, AddsIntoAMixAcrossTheWrap) {
    plat::SampleRing ring;
    std::vector<std::int16_t> fill(16000, 1);
    ring.write(fill.data(), fill.size());
    std::vector<std::int16_t> sink(15000);
    ring.read(sink.data(), sink.size());
    std::vector<std::int16_t> more(4000);
    std::iota(more.begin(), more.end(), std::int16_t{0});
    ring.write(more.data(), more.size());  // wraps
    // The preset 100 tells adding from overwriting. The 1000 ones left in the ring give 101, then
    // the counted samples give 100 up to 4099.
    std::vector<std::int32_t> mix(5000, 100);
    EXPECT_EQ(ring.add_into(mix.data(), mix.size()), 5000u);
    for (std::size_t i = 0; i < 1000; ++i) EXPECT_EQ(mix[i], 101);
    for (std::size_t i = 0; i < 4000; ++i) EXPECT_EQ(mix[1000 + i], 100 + static_cast<int>(i));
    EXPECT_EQ(ring.size(), 0u);
}

}  // namespace
