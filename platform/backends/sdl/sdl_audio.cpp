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
    // What has been heard, not what was handed over: the chunk in the device is played out from
    // the moment it was taken, at the stream's rate.
    std::uint64_t frames_played() const override {
        std::lock_guard lock(clock_mutex_);
        const std::uint64_t handed = played_.load();
        const std::uint64_t chunk = std::min<std::uint64_t>(last_chunk_, handed);
        std::uint64_t heard = handed - chunk;
        if (!paused_ && chunk) {
            const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - pulled_at_) /
                                   static_cast<double>(SDL_GetPerformanceFrequency());
            heard += std::min<std::uint64_t>(chunk, static_cast<std::uint64_t>(elapsed * rate_));
        }
        last_reported_ = std::max(last_reported_, heard);  // the clock never runs backwards
        return std::min(last_reported_, handed);
    }
    std::size_t frames_queued() const override {
        std::lock_guard lock(mutex_);
        return queue_.size() / channels_;
    }
    void set_paused(bool paused) override {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
        std::lock_guard lock(clock_mutex_);
        paused_ = paused;
        pulled_at_ = SDL_GetPerformanceCounter();
    }
    void clear() override {
        SDL_LockAudioDevice(device_);
        {
            std::lock_guard lock(mutex_);
            queue_.clear();
            played_ = 0;
        }
        {
            std::lock_guard lock(clock_mutex_);
            last_chunk_ = 0;
            last_reported_ = 0;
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
        std::lock_guard lock(s->clock_mutex_);
        s->played_ += got / s->channels_;
        s->last_chunk_ = got / s->channels_;
        s->pulled_at_ = SDL_GetPerformanceCounter();
    }

    const int rate_, channels_;
    SDL_AudioDeviceID device_ = 0;
    mutable std::mutex mutex_;
    std::deque<std::int16_t> queue_;
    std::atomic<std::uint64_t> played_{0};
    mutable std::mutex clock_mutex_;  // the clock's reading between two pulls
    std::uint64_t last_chunk_ = 0;
    Uint64 pulled_at_ = 0;
    bool paused_ = false;
    mutable std::uint64_t last_reported_ = 0;
};

}  // namespace

std::unique_ptr<AudioStream> open_sdl_audio(int rate, int channels) {
    auto s = std::make_unique<SdlAudioStream>(rate, channels);
    if (!s->open()) return nullptr;
    return s;
}

}  // namespace plat
