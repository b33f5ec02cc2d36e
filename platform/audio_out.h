// Sound output for the devices: one stream per playing device, 16-bit interleaved PCM.
// The SDL backend plays it on the sound card; the headless backend is an ideal device that
// plays at the virtual clock's pace and keeps what it played for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Appends samples (frames x channels values). Thread-safe. False when the output is gone.
    virtual bool queue(const std::int16_t* samples, std::size_t frames) = 0;
    // Frames the output has played since open or the last clear(): the audio clock.
    virtual std::uint64_t frames_played() const = 0;
    virtual std::size_t frames_queued() const = 0;
    virtual void set_paused(bool paused) = 0;
    // Drops what is queued (a seek) and restarts the played count at 0.
    virtual void clear() = 0;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
};

// Opens a stream; nullptr when there is no sound output (the device then plays silently by the
// clock).
std::unique_ptr<AudioStream> open_audio_stream(int rate, int channels);

// Headless backend only: everything the ideal device has played, per stream opened (tests).
std::vector<std::int16_t> headless_played_samples();
void headless_clear_played_samples();

}  // namespace plat
