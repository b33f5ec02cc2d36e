#include "platform/devices/mpeg/audio_mix.h"

#include "platform/devices/mpeg/cpu_features.h"

#include <cstring>

namespace plat::mpeg {

namespace {

// Every sample that plays comes through here, so the loops are kept plain for the vectoriser:
// the input channels are fixed per loop and the division by the constant becomes a
// multiplication, many samples a step (the file is built with a vectoriser that takes loops
// like these, see CMakeLists.txt).
template <int FromLeft, int FromRight>
void scale(std::int16_t* samples, std::size_t frames, int left, int right) {
    for (std::size_t i = 0; i < frames; ++i) {
        const int l = samples[2 * i + FromLeft];
        const int r = samples[2 * i + FromRight];
        samples[2 * i] = static_cast<std::int16_t>(l * left / AudioMix::kMaxVolume);
        samples[2 * i + 1] = static_cast<std::int16_t>(r * right / AudioMix::kMaxVolume);
    }
}

template <int FromLeft, int FromRight>
__attribute__((target("avx2"))) void scale_avx2(std::int16_t* samples, std::size_t frames, int left, int right) {
    scale<FromLeft, FromRight>(samples, frames, left, right);
}

template <int FromLeft, int FromRight>
void scale_block(std::int16_t* samples, std::size_t frames, int left, int right) {
    if (cpu_has_avx2()) return scale_avx2<FromLeft, FromRight>(samples, frames, left, right);
    scale<FromLeft, FromRight>(samples, frames, left, right);
}

}  // namespace

void AudioMix::apply(std::int16_t* samples, std::size_t frames) const {
    if (muted()) {
        std::memset(samples, 0, frames * 2 * sizeof(std::int16_t));
        return;
    }
    const AudioSource source = this->source();
    const int left = left_volume();
    const int right = right_volume();
    switch (source) {
        case AudioSource::stereo:
            if (left != kMaxVolume || right != kMaxVolume) scale_block<0, 1>(samples, frames, left, right);
            break;
        case AudioSource::left: scale_block<0, 0>(samples, frames, left, right); break;
        case AudioSource::right: scale_block<1, 1>(samples, frames, left, right); break;
    }
}

}  // namespace plat::mpeg
