#include "platform/devices/mpeg/sample_timeline.h"

#include <algorithm>

namespace plat::mpeg {

void SampleTimeline::start_at(std::int64_t sample) {
    buf_.clear();
    head_ = 0;
    known_ = true;
    next_ = sample;
    pending_start_ = sample;
}

void SampleTimeline::start_unknown() {
    buf_.clear();
    head_ = 0;
    known_ = false;
    next_ = 0;
    pending_start_ = 0;
}

void SampleTimeline::push(const std::int16_t* samples, std::int64_t count) {
    if (pending_frames() == 0) {
        buf_.clear();
        head_ = 0;
        pending_start_ = next_;
    } else if (head_ > buf_.size() / 2) {
        // Consumed frames are dropped from the front now and then, not at every move.
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    buf_.insert(buf_.end(), samples, samples + count * 2);
    next_ += count;
}

void SampleTimeline::push_silence(std::int64_t count) {
    if (count <= 0) return;
    if (pending_frames() == 0) {
        buf_.clear();
        head_ = 0;
        pending_start_ = next_;
    }
    buf_.insert(buf_.end(), static_cast<std::size_t>(count) * 2, 0);
    next_ += count;
}

void SampleTimeline::append(const std::int16_t* samples, std::int64_t start, std::int64_t count) {
    if (!known_) {
        // A byte seek: the first sound fixes the timeline until the picture's start is known.
        known_ = true;
        next_ = start;
        pending_start_ = start;
    }
    const std::int64_t tolerance = rate_ / 50;  // 20 ms of timestamp jitter
    const std::int64_t max_gap = std::int64_t{rate_} * 60;
    if (start > next_ + tolerance && start - next_ < max_gap) {
        push_silence(start - next_);  // a hole in the sound
    } else if (start >= next_ + max_gap) {
        next_ = start;  // a timestamp jump: start over there
        if (pending_frames() == 0) pending_start_ = start;
    }
    if (start < next_ - tolerance || (start < next_ && start + count <= next_)) {
        // Sound before the seek target, or an overlap: drop what lies before the next sample.
        const std::int64_t drop = std::min(count, next_ - start);
        samples += drop * 2;
        count -= drop;
    }
    if (count <= 0) return;
    push(samples, count);
}

void SampleTimeline::append_next(const std::int16_t* samples, std::int64_t count) {
    append(samples, known_ ? next_ : 0, count);
}

void SampleTimeline::append_silence(std::int64_t count) {
    push_silence(count);
}

void SampleTimeline::resolve(std::int64_t start) {
    // Sound decoded before the start was known: keep what lies from the start on.
    if (pending_frames() > 0) {
        if (pending_start_ < start) {
            consume(std::min(start - pending_start_, pending_frames()));
        } else if (pending_start_ > start) {
            std::vector<std::int16_t> kept(buf_.begin() + static_cast<std::ptrdiff_t>(head_), buf_.end());
            buf_.assign(static_cast<std::size_t>(pending_start_ - start) * 2, 0);
            buf_.insert(buf_.end(), kept.begin(), kept.end());
            head_ = 0;
        }
    }
    pending_start_ = start;
    if (!known_ || next_ < start) next_ = start + pending_frames();
    known_ = true;
}

std::int64_t SampleTimeline::movable(std::int64_t end_sample) const {
    const std::int64_t have = pending_frames();
    if (end_sample < 0) return have;
    return std::clamp<std::int64_t>(end_sample - pending_start_, 0, have);
}

void SampleTimeline::consume(std::int64_t frames) {
    frames = std::clamp<std::int64_t>(frames, 0, pending_frames());
    head_ += static_cast<std::size_t>(frames) * 2;
    pending_start_ += frames;
    if (head_ == buf_.size()) {
        buf_.clear();
        head_ = 0;
    }
}

}  // namespace plat::mpeg
