// The sound of a play on its timeline: decoded stereo samples at the output rate, each with its
// place counted in samples from the start of the medium, waiting to go to the output.
//
// Sound that comes is put in order: a hole (a lost frame, a stream that starts late) becomes
// silence so the clock stays in step with the pictures; sound before the place already reached
// (before a seek's target, or an overlap between frames) is dropped; a jump of a minute or more
// is a new start, not a minute of silence. After a seek by byte the start is not known at
// first: the first sound fixes the timeline until resolve() says where the play starts.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::mpeg {

class SampleTimeline {
public:
    explicit SampleTimeline(int rate) : rate_(rate) {}

    void set_rate(int rate) { rate_ = rate; }
    int rate() const { return rate_; }

    // A seek by time: the timeline starts at `sample`, and is empty.
    void start_at(std::int64_t sample);
    // A seek by byte: empty, the start unknown until the first sound or resolve().
    void start_unknown();
    // The start of a seek by byte is known: sound before it is dropped, and if the sound kept
    // starts later, silence fills the way to it.
    void resolve(std::int64_t start);

    // `count` frames that belong at `start`.
    void append(const std::int16_t* samples, std::int64_t start, std::int64_t count);
    // Frames without a time of their own: right after what came before.
    void append_next(const std::int16_t* samples, std::int64_t count);
    // Silence for sound that is missing for a long stretch.
    void append_silence(std::int64_t count);

    bool known() const { return known_; }
    std::int64_t pending_frames() const { return static_cast<std::int64_t>(buf_.size() - head_) / 2; }
    std::int64_t pending_start() const { return pending_start_; }
    std::int64_t next_sample() const { return next_; }
    // The pending frames, interleaved stereo; writable (the mix is applied in place).
    std::int16_t* pending() { return buf_.data() + head_; }
    // Frames that may go out before `end_sample` (<0: all of them).
    std::int64_t movable(std::int64_t end_sample) const;
    // The first `frames` went to the output.
    void consume(std::int64_t frames);

private:
    void push(const std::int16_t* samples, std::int64_t count);
    void push_silence(std::int64_t count);

    int rate_;
    bool known_ = false;
    std::int64_t next_ = 0;           // the place of the next frame to come
    std::int64_t pending_start_ = 0;  // the place of the first pending frame
    std::vector<std::int16_t> buf_;
    std::size_t head_ = 0;            // values of buf_ already consumed
};

}  // namespace plat::mpeg
