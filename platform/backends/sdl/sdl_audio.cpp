#include "platform/backends/sdl/sdl_audio.h"

#include "platform/backends/sdl/sample_ring.h"
#include "platform/i18n.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {
namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
// How long the device stays open after its last stream: the next play (a menu's selection, the
// next item of a list) opens its stream at once, and SDL takes two buffers' time to close one.
constexpr std::chrono::seconds kLinger{3};

class SdlAudioStream;

// One SDL device for every stream: the devices' sounds are mixed, so the CD audio device and the
// MPEG driver can both hold a stream on sound outputs that open only once.
class SharedDevice {
public:
    static SharedDevice& instance() {
        static SharedDevice d;
        return d;
    }

    ~SharedDevice() { stop_closer(); }

    // Adds a stream; false when there is no sound output.
    bool attach(SdlAudioStream* s) {
        std::lock_guard guard(open_mutex_);
        close_due_ = false;
        if (!device_) {
            SDL_AudioSpec want{}, have{};
            want.freq = kDeviceRate;
            want.format = AUDIO_S16SYS;
            want.channels = kDeviceChannels;
            want.samples = 2048;  // 46 ms a pull: half the wake-ups of 1024, still well inside the lead
            want.callback = &SharedDevice::pull;
            want.userdata = this;
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!device_) {
                std::fprintf(stderr, "vornet: %s\n", plat::formatted(_("no sound output: %s"), SDL_GetError()).c_str());
                return false;
            }
            SDL_PauseAudioDevice(device_, 0);
        }
        SDL_LockAudioDevice(device_);
        streams_.push_back(s);
        SDL_UnlockAudioDevice(device_);
        return true;
    }

    void detach(SdlAudioStream* s) {
        std::lock_guard guard(open_mutex_);
        if (!device_) return;
        SDL_LockAudioDevice(device_);
        streams_.erase(std::remove(streams_.begin(), streams_.end(), s), streams_.end());
        const bool last = streams_.empty();
        SDL_UnlockAudioDevice(device_);
        if (last) linger_locked();
    }

    // Before SDL's audio ends: a lingering device is closed now.
    void close() {
        stop_closer();
        std::lock_guard guard(open_mutex_);
        close_device_locked();
        closer_stopped_ = false;  // a backend made later lingers again
    }

    // Runs `f` while the device's callback cannot.
    template <typename F>
    void locked(F f) {
        std::lock_guard guard(open_mutex_);
        if (device_) SDL_LockAudioDevice(device_);
        f();
        if (device_) SDL_UnlockAudioDevice(device_);
    }

private:
    using Clock = std::chrono::steady_clock;

    static void pull(void* self, Uint8* stream, int len);

    void linger_locked() {
        close_due_ = true;
        close_at_ = Clock::now() + kLinger;
        if (!closer_.joinable() && !closer_stopped_) closer_ = std::thread([this] { run_closer(); });
        closer_cv_.notify_all();
    }

    // The closer thread: closes the device once it has lingered unused for kLinger.
    void run_closer() {
        std::unique_lock lock(open_mutex_);
        while (!closer_stopped_) {
            if (!close_due_) {
                closer_cv_.wait(lock);
            } else if (Clock::now() < close_at_) {
                closer_cv_.wait_until(lock, close_at_);
            } else {
                close_due_ = false;
                if (streams_.empty()) close_device_locked();
            }
        }
    }

    void stop_closer() {
        {
            std::lock_guard guard(open_mutex_);
            closer_stopped_ = true;
        }
        closer_cv_.notify_all();
        if (closer_.joinable()) closer_.join();
    }

    void close_device_locked() {
        if (!device_) return;
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    std::mutex open_mutex_;
    SDL_AudioDeviceID device_ = 0;
    std::condition_variable closer_cv_;
    std::thread closer_;
    bool close_due_ = false;
    bool closer_stopped_ = false;
    Clock::time_point close_at_{};
    std::vector<SdlAudioStream*> streams_;  // touched under the device's lock
    std::vector<std::int32_t> mix_;
};

class SdlAudioStream final : public AudioStream {
public:
    ~SdlAudioStream() override { SharedDevice::instance().detach(this); }

    bool queue(const std::int16_t* samples, std::size_t frames) override {
        std::lock_guard lock(mutex_);
        queue_.write(samples, frames * kDeviceChannels);
        return true;
    }

    // What has been heard, not what was handed over: the chunk in the device is played out from
    // the moment it was taken, at the device's rate.
    std::uint64_t frames_played() const override {
        std::lock_guard lock(mutex_);
        const std::uint64_t chunk = std::min<std::uint64_t>(last_chunk_, handed_);
        std::uint64_t heard = handed_ - chunk;
        if (!paused_ && chunk) {
            const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - pulled_at_) /
                                   static_cast<double>(SDL_GetPerformanceFrequency());
            heard += std::min<std::uint64_t>(chunk, static_cast<std::uint64_t>(elapsed * kDeviceRate));
        }
        last_reported_ = std::max(last_reported_, heard);  // the clock never runs backwards
        return std::min(last_reported_, handed_);
    }

    std::size_t frames_queued() const override {
        std::lock_guard lock(mutex_);
        return queue_.size() / kDeviceChannels;
    }

    void set_paused(bool paused) override {
        std::lock_guard lock(mutex_);
        paused_ = paused;
        pulled_at_ = SDL_GetPerformanceCounter();
    }

    void clear() override {
        SharedDevice::instance().locked([this] {
            std::lock_guard lock(mutex_);
            queue_.clear();
            handed_ = 0;
            last_chunk_ = 0;
            last_reported_ = 0;
        });
    }

    int rate() const override { return kDeviceRate; }
    int channels() const override { return kDeviceChannels; }

    // From the device's callback.
    bool audible() const {
        std::lock_guard lock(mutex_);
        return !paused_ && queue_.size() > 0;
    }
    // Up to `frames` of this stream: copied to `out` (the only stream playing), or added into a
    // mix. Returns the samples given.
    std::size_t give(std::int16_t* out, std::int32_t* mix, std::size_t frames) {
        std::lock_guard lock(mutex_);
        if (paused_) return 0;
        const std::size_t want = frames * kDeviceChannels;
        const std::size_t got = out ? queue_.read(out, want) : queue_.add_into(mix, want);
        // An underrun plays silence and does not move this stream's clock.
        handed_ += got / kDeviceChannels;
        last_chunk_ = got / kDeviceChannels;
        pulled_at_ = SDL_GetPerformanceCounter();
        return got;
    }

private:
    mutable std::mutex mutex_;
    SampleRing queue_;
    std::uint64_t handed_ = 0;
    std::uint64_t last_chunk_ = 0;
    Uint64 pulled_at_ = 0;
    bool paused_ = false;
    mutable std::uint64_t last_reported_ = 0;
};

void SharedDevice::pull(void* self, Uint8* stream, int len) {
    auto* d = static_cast<SharedDevice*>(self);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t samples = static_cast<std::size_t>(len) / sizeof(std::int16_t);
    const std::size_t frames = samples / kDeviceChannels;
    SdlAudioStream* only = nullptr;
    int playing = 0;
    for (SdlAudioStream* s : d->streams_)
        if (s->audible()) {
            only = s;
            ++playing;
        }
    if (playing <= 1) {
        // One stream (the usual case): its samples go straight to the device.
        const std::size_t got = only ? only->give(out, nullptr, frames) : 0;
        std::memset(out + got, 0, (samples - got) * sizeof(std::int16_t));
        return;
    }
    d->mix_.assign(samples, 0);
    for (SdlAudioStream* s : d->streams_) s->give(nullptr, d->mix_.data(), frames);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(d->mix_[i], -32768, 32767));
}

}  // namespace

void close_sdl_audio() { SharedDevice::instance().close(); }

std::unique_ptr<AudioStream> open_sdl_audio(int rate, int channels) {
    if (rate <= 0 || channels <= 0) return nullptr;
    // Every stream plays at the device's format; the devices convert to what rate() and
    // channels() say.
    auto s = std::make_unique<SdlAudioStream>();
    if (!SharedDevice::instance().attach(s.get())) return nullptr;
    return s;
}

}  // namespace plat
