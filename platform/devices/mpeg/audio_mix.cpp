#include "platform/devices/mpeg/audio_mix.h"

#include <cstring>

namespace plat::mpeg {

void AudioMix::apply(std::int16_t* samples, std::size_t frames) const {
    if (muted()) {
        std::memset(samples, 0, frames * 2 * sizeof(std::int16_t));
        return;
    }
    const AudioSource source = this->source();
    const int left = left_volume();
    const int right = right_volume();
    if (source == AudioSource::stereo && left == kMaxVolume && right == kMaxVolume) return;
    for (std::size_t i = 0; i < frames; ++i) {
        int l = samples[2 * i];
        int r = samples[2 * i + 1];
        if (source == AudioSource::left) r = l;
        if (source == AudioSource::right) l = r;
        samples[2 * i] = static_cast<std::int16_t>(l * left / kMaxVolume);
        samples[2 * i + 1] = static_cast<std::int16_t>(r * right / kMaxVolume);
    }
}

}  // namespace plat::mpeg
