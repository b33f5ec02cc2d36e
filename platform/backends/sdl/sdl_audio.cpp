#include "platform/backends/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace plat {
namespace {

class SdlAudioStream final : public AudioStream {
public:
    SdlAudioStream(int rate, int channels) : rate_(rate), channels_(channels) {}
    ~SdlAudioStream() override {
        if (device_) SDL_CloseAudioDevice(device_);
    }

    bool open() {
        SDL_AudioSpec want{}, have{};
        want.freq = rate_;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(channels_);
        want.samples = 1024;
        want.callback = &SdlAudioStream::pull;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            std::fprintf(stderr, "vornet: no sound output: %s\n", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool queue(const std::int16_t* samples, std::size_t frames) override {
        std::lock_guard lock(mutex_);
        queue_.insert(queue_.end(), samples, samples + frames * channels_);
        return true;
    }
    std::uint64_t frames_played() const override { return played_.load(); }
    std::size_t frames_queued() const override {
        std::lock_guard lock(mutex_);
        return queue_.size() / channels_;
    }
    void set_paused(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
    void clear() override {
        SDL_LockAudioDevice(device_);
        {
            std::lock_guard lock(mutex_);
            queue_.clear();
            played_ = 0;
        }
        SDL_UnlockAudioDevice(device_);
    }
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }

private:
    static void pull(void* self, Uint8* stream, int len) {
        auto* s = static_cast<SdlAudioStream*>(self);
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        const std::size_t want = static_cast<std::size_t>(len) / sizeof(std::int16_t);
        std::size_t got = 0;
        {
            std::lock_guard lock(s->mutex_);
            got = std::min(want, s->queue_.size());
            std::copy(s->queue_.begin(), s->queue_.begin() + static_cast<long>(got), out);
            s->queue_.erase(s->queue_.begin(), s->queue_.begin() + static_cast<long>(got));
        }
        std::fill(out + got, out + want, 0);  // an underrun plays silence and does not move the clock
        s->played_ += got / s->channels_;
    }

    const int rate_, channels_;
    SDL_AudioDeviceID device_ = 0;
    mutable std::mutex mutex_;
    std::deque<std::int16_t> queue_;
    std::atomic<std::uint64_t> played_{0};
};

}  // namespace

std::unique_ptr<AudioStream> open_sdl_audio(int rate, int channels) {
    auto s = std::make_unique<SdlAudioStream>(rate, channels);
    if (!s->open()) return nullptr;
    return s;
}

}  // namespace plat
