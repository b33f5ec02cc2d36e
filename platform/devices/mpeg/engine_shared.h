// What the engine (player thread) and its worker share: the medium and the sound output, set
// before the worker starts and fixed while it runs, and the hand-over state under `mutex`.
//
// Every seek bumps `serial`; frames and clock readings of an older serial are thrown away, so
// nothing from before a seek is ever shown.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_out.h"
#include "platform/devices/mpeg/audio_mix.h"
#include "platform/devices/mpeg/demuxer.h"

namespace plat::mpeg {

struct Segment {
    StreamSource source;
    std::int64_t offset_ms = 0;    // where the segment starts on the medium's timeline
    std::int64_t duration_ms = 0;
};

inline constexpr std::int64_t kAudioAheadMs = 300;  // sound queued at the output beyond the clock
inline constexpr std::size_t kMaxFrames = 4;        // decoded pictures waiting to be shown
// The worker refills the queue of pictures when it is down to this many, a few at a time.
inline constexpr std::size_t kRefillFrames = kMaxFrames / 2;

inline std::int64_t ms_to_samples(std::int64_t ms, int rate) { return ms * rate / 1000; }
// Rounded, so a "to" point turned into samples and back is reached.
inline std::int64_t samples_to_ms(std::int64_t samples, int rate) { return (samples * 1000 + rate / 2) / rate; }

struct VideoFrame {
    FramePtr frame;
    std::int64_t time_ms = 0;
    std::uint32_t serial = 0;
};

struct SeekRequest {
    std::uint32_t serial = 0;
    bool by_byte = false;
    std::int64_t value = 0;  // ms, or a byte of the first segment
};

struct EngineShared {
    // Fixed while the worker runs.
    bool auto_pause = false;               // pause at trigger sectors (a Video CD play item)
    std::vector<Segment> segments;
    StreamInfo info;
    std::int64_t length_ms = 0;
    int out_rate = 44100;
    std::unique_ptr<AudioStream> stream;   // none: no sound output (thread-safe itself)
    AudioMix mix;                          // atomics

    int segment_at(std::int64_t ms) const {
        for (std::size_t i = segments.size(); i-- > 0;)
            if (ms >= segments[i].offset_ms) return static_cast<int>(i);
        return segments.empty() ? -1 : 0;
    }

    // Under mutex.
    std::mutex mutex;
    std::condition_variable worker_cv;    // the worker waits here for work
    std::condition_variable resolved_cv;  // a byte seek waits here for its start
    std::uint32_t serial = 0;
    bool request_pending = false;
    SeekRequest request;
    bool quit = false;
    std::deque<VideoFrame> frames;
    bool frame_wanted = false;   // the player waits for a frame: wake it when one comes
    bool sound_wanted = false;   // the output ran dry: wake the player when sound comes
    std::int64_t resolved_ms = -1;         // the start time found for a byte seek
    std::int64_t audio_base_sample = 0;    // time of the first sample queued since the seek
    bool audio_clock_valid = false;
    bool audio_done = false;               // every sample up to the end is queued
    bool eof = false;                      // the worker has delivered everything
    bool failed = false;
    std::vector<std::int64_t> triggers_ms; // auto-pause points of this serial
    std::atomic<std::int64_t> end_ms{-1};  // where the play stops (<0: the end); also read unlocked

    // Whether work for `s` is still wanted (mutex held).
    bool current(std::uint32_t s) const { return serial == s && !request_pending; }
};

}  // namespace plat::mpeg
