#include "platform/devices/mpeg/clock_map.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavutil/avutil.h>
}

namespace plat::mpeg {

static_assert(kNoTime == AV_NOPTS_VALUE);

namespace {

constexpr double kTicksPerSecond = 90000.0;
// The last timestamp is looked for in the last bytes of the data.
constexpr std::int64_t kTailBytes = 256 * 1024;
// A stretch between two looks whose clock does not run as the stream's bytes do is halved down
// to this, then read packet by packet.
constexpr std::int64_t kJumpScanBytes = 128 * 1024;

// Whether the clock between two places does not run as the stream's bytes do elsewhere: it goes
// back, or runs at less than half or more than twice the usual pace, by more than a jump.
bool irregular(const ClockSample& a, const ClockSample& b, double ticks_per_byte) {
    const double expected = static_cast<double>(b.pos - a.pos) * ticks_per_byte;
    const double d = static_cast<double>(b.ts - a.ts);
    const double jump = static_cast<double>(kJumpTicks);
    return d < -jump || d > 2 * expected + jump || d < expected / 2 - jump;
}

class ClockMapper {
public:
    ClockMapper(ClockReader& reader, const ClockMapLimits& limits, TimeBases& bases)
        : reader_(reader), limits_(limits), bases_(bases) {}

    std::int64_t map(std::int64_t size, std::int64_t start_ts);

private:
    std::int64_t find_data_end(std::int64_t size);
    std::vector<ClockSample> clock_samples(int count, const ClockSample& last);
    static double usual_pace(const std::vector<ClockSample>& samples);
    static bool even(const std::vector<ClockSample>& samples, double pace);
    void find_jump(ClockSample a, ClockSample b, double ticks_per_byte);

    ClockReader& reader_;
    const ClockMapLimits& limits_;
    TimeBases& bases_;
    std::int64_t data_end_ = -1;
    int narrowing_looks_ = 0;  // left for find_jump
};

// Where the data ends. A tail without timestamps (padding packets, blank sectors) is measured
// by halving, not read through.
std::int64_t ClockMapper::find_data_end(std::int64_t size) {
    const std::int64_t tail = std::max<std::int64_t>(0, size - kTailBytes);
    if (tail == 0 || reader_.sample_at(tail, kTailBytes, false).found()) return size;
    std::int64_t lo = 0, hi = tail;  // data at or after lo; none in kSeekScanBytes from hi
    while (hi - lo > kTailBytes && !reader_.failed()) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        const ClockSample s = reader_.sample_at(mid, kSeekScanBytes, false);
        if (s.found() && s.pos < hi)
            lo = s.pos + 1;
        else
            hi = mid;
    }
    return hi;
}

// The clocks of the stream and where each begins: the clock is looked at in places spread over
// the stream, and a stretch between two of them where it does not run as the bytes do is
// narrowed down to the packet where it jumps. Then the last time, in the last bytes.
std::int64_t ClockMapper::map(std::int64_t size, std::int64_t start_ts) {
    bases_.reset(start_ts, start_ts);
    if (size <= 0) return -1;
    data_end_ = find_data_end(size);

    // The last time, on the clock that runs at the end.
    ClockWatch tail;
    std::int64_t end = kNoTime;
    ClockSample last;
    reader_.restart(std::max<std::int64_t>(0, data_end_ - kTailBytes));
    ClockPacket p;
    while (reader_.position() < data_end_ + kSeekScanBytes && reader_.next(p)) {
        if (p.track < 0 || p.pts == kNoTime) continue;
        if (tail.jumps(p.track, p.dts)) end = kNoTime;
        tail.see(p.track, p.dts, p.frame_ticks);
        const std::int64_t ends = p.pts + p.frame_ticks;
        if (end == kNoTime || ends > end) end = ends;
        if (p.track == 0 || !last.found()) last = {p.pos, p.dts};
    }
    if (reader_.failed() || !last.found()) return data_end_;

    std::vector<ClockSample> samples = clock_samples(limits_.samples, last);
    if (reader_.failed()) return data_end_;
    double pace = usual_pace(samples);
    // A stream looked at in a few places first (a disc, where every look is a seek of the
    // drive); a clock that does not run evenly there is looked at in more.
    if (limits_.uneven_samples > 0 && !even(samples, pace)) {
        samples = clock_samples(limits_.uneven_samples, last);
        if (reader_.failed()) return data_end_;
        pace = usual_pace(samples);
    }
    narrowing_looks_ = limits_.narrowing_looks;
    if (pace > 0) {
        for (std::size_t i = 1; i < samples.size() && !reader_.failed(); ++i)
            if (irregular(samples[i - 1], samples[i], pace)) find_jump(samples[i - 1], samples[i], pace);
    }
    if (end != kNoTime) bases_.set_end(end);
    return data_end_;
}

// The clock in `count` places spread over the data, and at its `last` packet: the decode times
// of one stream (the pictures, when there are), which run evenly.
std::vector<ClockSample> ClockMapper::clock_samples(int count, const ClockSample& last) {
    std::vector<ClockSample> samples;
    for (int k = 0; k < count && !reader_.failed(); ++k) {
        const ClockSample s = reader_.sample_at(data_end_ * k / count, kSeekScanBytes, true);
        if (s.found() && s.pos < last.pos && (samples.empty() || s.pos > samples.back().pos)) samples.push_back(s);
    }
    samples.push_back(last);
    return samples;
}

// The usual pace of the clock against the bytes, in ticks a byte: the middle one of the
// stretches between the samples (0 when the clock never goes on).
double ClockMapper::usual_pace(const std::vector<ClockSample>& samples) {
    std::vector<double> paces;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i].ts > samples[i - 1].ts)
            paces.push_back(static_cast<double>(samples[i].ts - samples[i - 1].ts) /
                            static_cast<double>(samples[i].pos - samples[i - 1].pos));
    if (paces.empty()) return 0;
    std::nth_element(paces.begin(), paces.begin() + static_cast<std::ptrdiff_t>(paces.size() / 2), paces.end());
    return paces[paces.size() / 2];
}

// Whether the clock runs at its usual pace, within a quarter (and a few pictures), between
// every two samples.
bool ClockMapper::even(const std::vector<ClockSample>& samples, double pace) {
    if (pace <= 0) return false;
    constexpr double kSlack = kTicksPerSecond / 5.0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double expected = static_cast<double>(samples[i].pos - samples[i - 1].pos) * pace;
        const double d = static_cast<double>(samples[i].ts - samples[i - 1].ts);
        if (d < expected * 0.75 - kSlack || d > expected * 1.25 + kSlack) return false;
    }
    return true;
}

// The place between `a` and `b` where the clock jumps, if it does, becomes the start of a new
// clock.
void ClockMapper::find_jump(ClockSample a, ClockSample b, double ticks_per_byte) {
    while (b.pos - a.pos > kJumpScanBytes) {
        if (--narrowing_looks_ < 0) return;
        const ClockSample m = reader_.sample_at(a.pos + (b.pos - a.pos) / 2, kSeekScanBytes, false);
        if (!m.found() || m.pos <= a.pos || m.pos >= b.pos) break;
        if (irregular(a, m, ticks_per_byte))
            b = m;
        else if (irregular(m, b, ticks_per_byte))
            a = m;
        else
            return;  // the clock runs on both halves: only the pace changed
    }
    ClockWatch watch;
    std::int64_t ends = kNoTime;
    reader_.restart(a.pos);
    ClockPacket p;
    while (reader_.position() <= b.pos && reader_.next(p)) {
        if (p.track < 0 || p.dts == kNoTime) continue;
        if (watch.jumps(p.track, p.dts)) {
            // The new clock starts at the first time of its streams, as the first one does.
            const std::int64_t at = p.pos, jumped_to = p.dts;
            std::int64_t first = p.pts;
            while (reader_.position() <= at + kJumpScanBytes && reader_.next(p))
                if (p.track >= 0 && p.pts != kNoTime && std::llabs(p.dts - jumped_to) <= kJumpTicks)
                    first = std::min(first, p.pts);
            bases_.add(at, ends, first);
            return;
        }
        watch.see(p.track, p.dts, p.frame_ticks);
        const std::int64_t frame_end = p.pts + p.frame_ticks;
        if (ends == kNoTime || frame_end > ends) ends = frame_end;
    }
}

}  // namespace

ClockSample ClockReader::sample_at(std::int64_t pos, std::int64_t limit, bool first_stream_only) {
    restart(pos);
    ClockPacket p;
    while (position() < pos + limit && next(p)) {
        if (p.dts == kNoTime) continue;
        if (first_stream_only ? p.track != 0 : p.track < 0) continue;
        return {p.pos, p.dts};
    }
    return {};
}

std::int64_t map_clock(ClockReader& reader, std::int64_t size, std::int64_t start_ts, const ClockMapLimits& limits,
                       TimeBases& bases) {
    return ClockMapper(reader, limits, bases).map(size, start_ts);
}

std::int64_t find_time_in_piece(ClockReader& reader, const TimeBases& bases, std::size_t piece, std::int64_t ts,
                                std::int64_t data_end, std::int64_t close_enough) {
    const TimeBase& base = bases.pieces()[piece];
    const std::int64_t next = bases.end_byte_of(piece);
    std::int64_t lo = base.first_byte, hi = next >= 0 ? next : data_end;
    while (hi - lo > close_enough) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        const std::int64_t found = reader.sample_at(mid, kSeekScanBytes, true).ts;
        if (reader.failed()) return -1;
        if (found != kNoTime && found <= ts)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace plat::mpeg
