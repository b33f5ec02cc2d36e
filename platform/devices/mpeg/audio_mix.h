// Volume, audio source and mute of a device, applied to its stereo samples as they go to the
// output. The settings are written on the player thread and read by the worker.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plat::mpeg {

enum class AudioSource { stereo, left, right };

class AudioMix {
public:
    static constexpr int kMaxVolume = 1000;

    void set_left_volume(int v) { left_.store(clamp(v)); }
    void set_right_volume(int v) { right_.store(clamp(v)); }
    int left_volume() const { return left_.load(); }
    int right_volume() const { return right_.load(); }
    void set_source(AudioSource s) { source_.store(s); }
    AudioSource source() const { return source_.load(); }
    void set_muted(bool m) { muted_.store(m); }
    bool muted() const { return muted_.load(); }

    // Interleaved stereo, in place. One channel on both speakers for left/right (karaoke discs
    // keep the voice on one channel), then each side's volume.
    void apply(std::int16_t* samples, std::size_t frames) const;

private:
    static int clamp(int v) { return v < 0 ? 0 : (v > kMaxVolume ? kMaxVolume : v); }
    std::atomic<int> left_{kMaxVolume};
    std::atomic<int> right_{kMaxVolume};
    std::atomic<AudioSource> source_{AudioSource::stereo};
    std::atomic<bool> muted_{false};
};

}  // namespace plat::mpeg
