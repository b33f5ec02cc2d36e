/*
 * Lays the separate clocks of a joined stream end to end on one timeline, and bridges clock jumps
 * as packets arrive. The first half works from a list of known pieces: reset() must come before
 * add() or set_end(), which both change the last piece. The second half keeps no list; it adds one
 * running correction to the timestamps it is given.
 */
#include "platform/devices/mpeg/time_bases.h"

#include <algorithm>

namespace plat::mpeg {

void TimeBases::reset(std::int64_t first_ts, std::int64_t end_ts) {
    pieces_.assign(1, TimeBase{0, first_ts, std::max(first_ts, end_ts), 0});
}

void TimeBases::add(std::int64_t byte, std::int64_t prev_end_ts, std::int64_t first_ts) {
    TimeBase& prev = pieces_.back();
    prev.end_ts = std::max(prev.first_ts, prev_end_ts);
    TimeBase next;
    next.first_byte = byte;
    next.first_ts = first_ts;
    next.end_ts = first_ts;
    // A piece starting at 5000 after one that ends at 901000 gets shift 896000, so its first
    // timestamp lands on 901000. Worked out before push_back, which may move the storage prev
    // refers to.
    next.shift = prev.timeline_end() - first_ts;
    pieces_.push_back(next);
}

void TimeBases::set_end(std::int64_t end_ts) {
    TimeBase& last = pieces_.back();
    last.end_ts = std::max(last.first_ts, end_ts);
}

std::size_t TimeBases::piece_at_byte(std::int64_t byte) const {
    std::size_t i = pieces_.size();
    while (i > 1 && pieces_[i - 1].first_byte > byte) --i;
    return i == 0 ? 0 : i - 1;
}

std::int64_t TimeBases::end_byte_of(std::size_t piece) const {
    return piece + 1 < pieces_.size() ? pieces_[piece + 1].first_byte : -1;
}

std::int64_t TimeBases::to_timeline(std::int64_t byte, std::int64_t ts) const {
    if (pieces_.size() <= 1) return ts;
    const std::size_t i = piece_at_byte(byte);
    const auto within = [&](std::size_t k) {
        const TimeBase& p = pieces_[k];
        return ts >= p.first_ts - kJumpTicks && ts <= p.end_ts + kJumpTicks;
    };
    if (!within(i)) {
        if (i > 0 && within(i - 1)) return ts + pieces_[i - 1].shift;
        if (i + 1 < pieces_.size() && within(i + 1)) return ts + pieces_[i + 1].shift;
    }
    return ts + pieces_[i].shift;
}

std::size_t TimeBases::piece_at_time(std::int64_t timeline) const {
    // An end lies outside its piece, so a time exactly on a join belongs to the later one.
    for (std::size_t i = 0; i < pieces_.size(); ++i)
        if (timeline < pieces_[i].timeline_end()) return i;
    return pieces_.empty() ? 0 : pieces_.size() - 1;
}

void ClockWatch::reset() { *this = ClockWatch{}; }

bool ClockWatch::jumps(int track, std::int64_t ts) const {
    if (!seen_) return false;
    // The first packet of a stream may lie well off the other's: muxers put pictures a second
    // or more ahead of their sound.
    constexpr std::int64_t kFirstOffTicks = 10 * 90000;
    if (!has_[track]) return ts > latest_ + kFirstOffTicks || ts < latest_ - kFirstOffTicks;
    // Backwards is measured on the track itself, forwards against both tracks.
    return ts < last_[track] - kJumpTicks || ts > latest_ + kJumpTicks;
}

void ClockWatch::see(int track, std::int64_t ts, std::int64_t frame_ticks) {
    last_[track] = ts;
    has_[track] = true;
    latest_ = seen_ ? std::max(latest_, ts + frame_ticks) : ts + frame_ticks;
    seen_ = true;
}

std::int64_t ClockWatch::follow(int track, std::int64_t ts, std::int64_t frame_ticks) {
    ts += bridge_;
    if (jumps(track, ts)) {
        // With latest_ at 900000, a ts of 0 makes the bridge 900000; a following 3600 becomes
        // 903600.
        bridge_ += latest_ - ts;
        ts = latest_;
    }
    see(track, ts, frame_ticks);
    return ts;
}

}  // namespace plat::mpeg
