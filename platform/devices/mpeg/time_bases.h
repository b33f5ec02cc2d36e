// The clocks of a program stream. A stream's timestamps run on from its first to its last,
// unless it was joined from pieces (cat part1.mpg part2.mpg) or its muxer's clock jumped: then
// every piece has a clock of its own. The pieces are laid end to end as one timeline, in the
// stream's ticks, counted on from the first piece's clock, so a stream without jumps keeps its
// own timestamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::mpeg {

// A timestamp more than a second before the last one, or after the latest, starts a new clock.
inline constexpr std::int64_t kJumpTicks = 90000;

struct TimeBase {
    std::int64_t first_byte = 0;  // where its packets begin
    std::int64_t first_ts = 0;    // its first timestamp, on its own clock
    std::int64_t end_ts = 0;      // just after its last frame, on its own clock
    std::int64_t shift = 0;       // puts its timestamps on the timeline
    std::int64_t timeline_start() const { return first_ts + shift; }
    std::int64_t timeline_end() const { return end_ts + shift; }
};

class TimeBases {
public:
    // One clock, from `first_ts` to `end_ts`.
    void reset(std::int64_t first_ts, std::int64_t end_ts);
    // A new clock begins at `byte` with `first_ts`; the one before ended at `prev_end_ts`.
    void add(std::int64_t byte, std::int64_t prev_end_ts, std::int64_t first_ts);
    // The end of the last clock.
    void set_end(std::int64_t end_ts);

    // A timestamp of a packet at `byte`, on the timeline. Muxers interleave the two sides of a
    // jump a little: a packet near a join whose time belongs to the clock next to it is put on
    // that clock.
    std::int64_t to_timeline(std::int64_t byte, std::int64_t ts) const;
    // The piece a time of the timeline falls in (the last for a time after the end).
    std::size_t piece_at_time(std::int64_t timeline) const;
    // The piece a byte lies in, and the byte its next piece begins at (-1 for the last).
    std::size_t piece_at_byte(std::int64_t byte) const;
    std::int64_t end_byte_of(std::size_t piece) const;

    std::int64_t start() const { return pieces_.empty() ? 0 : pieces_.front().timeline_start(); }
    std::int64_t end() const { return pieces_.empty() ? 0 : pieces_.back().timeline_end(); }
    const std::vector<TimeBase>& pieces() const { return pieces_; }

private:
    std::vector<TimeBase> pieces_;
};

// The timestamps of a stream's packets as they come: what a jump of the clock looks like, and
// the bridging of the jumps the pieces did not know of.
class ClockWatch {
public:
    void reset();
    // Whether `ts` of stream `track` (0 or 1) breaks with the ones before.
    bool jumps(int track, std::int64_t ts) const;
    void see(int track, std::int64_t ts, std::int64_t frame_ticks);
    // Just after the latest frame seen.
    std::int64_t latest() const { return latest_; }

    // `ts` moved past every jump so far: a jump is bridged, the clock going on from the latest
    // time before it. Sees the moved time.
    std::int64_t follow(int track, std::int64_t ts, std::int64_t frame_ticks);
    // What the bridges took out of the timeline (negative when they put time in).
    std::int64_t bridged() const { return -bridge_; }

private:
    std::int64_t last_[2] = {0, 0};
    bool has_[2] = {false, false};
    std::int64_t latest_ = 0;
    bool seen_ = false;
    std::int64_t bridge_ = 0;  // added to the timestamps that come
};

}  // namespace plat::mpeg
