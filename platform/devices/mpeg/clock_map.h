// Where the clock of a stream jumps, found at open without reading the whole stream: the clock
// is looked at in places spread over the bytes, and a stretch where it does not run as the bytes
// do is halved down to the packet where it jumps. Readers of program and transport streams
// share it: they say only how to look at their packets.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/devices/mpeg/time_bases.h"

namespace plat::mpeg {

// A packet as the clock map sees it: `track` 0 is the first stream (the pictures, when there
// are), 1 the other, -1 a packet of neither. Times in 90 kHz ticks, kNoTime when it has none.
inline constexpr std::int64_t kNoTime = INT64_MIN;
struct ClockPacket {
    int track = -1;
    std::int64_t pos = -1;
    std::int64_t pts = kNoTime;
    std::int64_t dts = kNoTime;
    std::int64_t frame_ticks = 0;  // how long its frame lasts
};

// A decode time at a place of the stream.
struct ClockSample {
    std::int64_t pos = -1;
    std::int64_t ts = kNoTime;
    bool found() const { return pos >= 0; }
};

// What a reader lets the map do with its stream.
class ClockReader {
public:
    virtual ~ClockReader() = default;
    // Reading packet by packet from `pos`.
    virtual void restart(std::int64_t pos) = 0;
    virtual bool next(ClockPacket& packet) = 0;
    virtual std::int64_t position() const = 0;  // of the next packet
    virtual bool failed() const = 0;

    // The first packet at or after `pos`, within `limit` bytes, that has a decode time: of the
    // first stream only, or of either.
    ClockSample sample_at(std::int64_t pos, std::int64_t limit, bool first_stream_only);
};

struct ClockMapLimits {
    int samples = 64;            // places the clock is looked at
    int uneven_samples = 0;      // looked at in this many more when it runs unevenly (0: no)
    int narrowing_looks = 1024;  // looks spent narrowing stretches down, at most
};
// Fewer looks on a disc, where every look is a seek of the drive; at most so many go into
// narrowing stretches down, so that a stream whose pace swings a lot opens in bounded time.
inline constexpr ClockMapLimits kClockLimitsFile{64, 0, 1024};
inline constexpr ClockMapLimits kClockLimitsDisc{4, 16, 48};

// The clocks of a stream of `size` bytes whose first time is `start_ts`, into `bases`; returns
// where its data ends, before a tail without timestamps (padding packets, blank sectors).
std::int64_t map_clock(ClockReader& reader, std::int64_t size, std::int64_t start_ts, const ClockMapLimits& limits,
                       TimeBases& bases);

// A seek's look for the clock, and the look for the last time, go this far.
inline constexpr std::int64_t kSeekScanBytes = 512 * 1024;

// The last place of `piece` whose first decode time is not after `ts` (on the piece's own
// clock), found by halving down to `close_enough` bytes; -1 when reading fails.
std::int64_t find_time_in_piece(ClockReader& reader, const TimeBases& bases, std::size_t piece, std::int64_t ts,
                                std::int64_t data_end, std::int64_t close_enough);

}  // namespace plat::mpeg
