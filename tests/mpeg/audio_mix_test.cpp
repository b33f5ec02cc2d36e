// The volume, source and mute applied to the MPEG sound: the vectorised loops must give what
// the plain per-sample rule gives, for every sample value, in whole steps and in the tail.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/devices/mpeg/audio_mix.h"

using plat::mpeg::AudioMix;
using plat::mpeg::AudioSource;

namespace {

// Interleaved stereo running through every 16-bit value on each side, in opposite directions.
std::vector<std::int16_t> all_values(std::size_t frames) {
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        s[2 * i] = static_cast<std::int16_t>(-32768 + static_cast<int>(i % 65536));
        s[2 * i + 1] = static_cast<std::int16_t>(32767 - static_cast<int>((i * 7) % 65536));
    }
    return s;
}

std::vector<std::int16_t> by_rule(std::vector<std::int16_t> s, AudioSource source, int left, int right) {
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        int l = s[2 * i], r = s[2 * i + 1];
        if (source == AudioSource::left) r = l;
        if (source == AudioSource::right) l = r;
        s[2 * i] = static_cast<std::int16_t>(l * left / AudioMix::kMaxVolume);
        s[2 * i + 1] = static_cast<std::int16_t>(r * right / AudioMix::kMaxVolume);
    }
    return s;
}

TEST(AudioMix, SourcesAndVolumesMatchThePlainRule) {
    struct Case {
        AudioSource source;
        int left, right;
    };
    const Case cases[] = {
        {AudioSource::stereo, 900, 900}, {AudioSource::stereo, 1000, 1000}, {AudioSource::stereo, 0, 1000},
        {AudioSource::stereo, 1, 999},   {AudioSource::stereo, 333, 667},   {AudioSource::left, 1000, 1000},
        {AudioSource::left, 500, 250},   {AudioSource::right, 1000, 1000},  {AudioSource::right, 7, 993},
    };
    // 65536 frames meet every value; 1 and 37 frames are only a tail.
    for (std::size_t frames : {std::size_t{65536 + 37}, std::size_t{37}, std::size_t{1}}) {
        for (const Case& c : cases) {
            AudioMix mix;
            mix.set_source(c.source);
            mix.set_left_volume(c.left);
            mix.set_right_volume(c.right);
            std::vector<std::int16_t> got = all_values(frames);
            mix.apply(got.data(), frames);
            EXPECT_EQ(got, by_rule(all_values(frames), c.source, c.left, c.right))
                << frames << " frames, source " << static_cast<int>(c.source) << ", volumes " << c.left << "/"
                << c.right;
        }
    }
}

TEST(AudioMix, MutedIsSilenceAndVolumesAreClamped) {
    AudioMix mix;
    mix.set_left_volume(5000);
    mix.set_right_volume(-3);
    EXPECT_EQ(mix.left_volume(), AudioMix::kMaxVolume);
    EXPECT_EQ(mix.right_volume(), 0);
    mix.set_muted(true);
    std::vector<std::int16_t> s = all_values(100);
    mix.apply(s.data(), 100);
    EXPECT_EQ(s, std::vector<std::int16_t>(200, 0));
}

}  // namespace
