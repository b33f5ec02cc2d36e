// The playback engine of the MPEG driver: one worker thread demuxes and decodes (one decoding
// thread, audio and video), the player thread shows each frame when the clock says so.
//
// The clock is the audio: the samples the output has played since the last seek, counted from
// the time of the first of them. Without sound (no audio stream, or no sound output) it is the
// platform clock.
//
// A medium is one or more segments played back to back as one timeline (a whole Video CD is
// its MPEG tracks in order). Times are ms from the start of the medium.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/devices/mpeg/engine_shared.h"
#include "platform/devices/mpeg/picture.h"
#include "platform/host.h"

namespace plat::mpeg {

// What the engine tells its device, on the player thread.
class EngineListener {
public:
    virtual ~EngineListener() = default;
    virtual void engine_reached_end() = 0;   // the "to" point or the end of the medium
    virtual void engine_failed() = 0;        // reading or decoding failed
    virtual void engine_auto_paused() = 0;   // a trigger sector was reached; the engine paused
};

class Worker;

class Engine final : public LoopHook {
public:
    struct Options {
        bool auto_pause = false;  // pause at trigger sectors (a Video CD play item)
        bool sound = true;        // open a sound output
    };

    Engine(EngineListener& listener, Options options);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Takes the medium; `first` is the first segment already opened (it is kept). Starts the
    // worker, stopped at the start of the medium.
    void start(std::vector<Segment> segments, std::unique_ptr<Demuxer> first);

    std::int64_t length_ms() const { return s_.length_ms; }
    const StreamInfo& info() const { return s_.info; }
    const std::vector<Segment>& segments() const { return s_.segments; }
    int segment_at(std::int64_t ms) const { return s_.segment_at(ms); }

    // Moves to a time and stops there, showing the frame at that time.
    void seek_ms(std::int64_t ms);
    // Moves to a byte of the first segment (a sector of a Video CD file) and waits until the
    // time of the first picture from there is known (at most `wait_ms`); returns that time.
    std::int64_t seek_byte(std::int64_t byte, std::uint32_t wait_ms);
    // Plays from the current position to `end_ms` (<0: to the end of the medium).
    void play(std::int64_t end_ms);
    // Where the current play stops (<0: the end of the medium); a seek forgets it.
    std::int64_t end_ms() const { return s_.end_ms.load(); }
    void set_end_ms(std::int64_t end_ms) { s_.end_ms = end_ms; }
    // Goes on after a pause, to the same end.
    void resume() { play(s_.end_ms.load()); }
    void pause();
    bool playing() const { return playing_; }
    // The position: the clock while playing, the place sought or stopped at otherwise.
    std::int64_t position_ms();

    // Measures the time from a command to the next picture shown (VORNET_MPEG_TIMING names a
    // file that receives "play 12" lines: the command and the milliseconds; for the bench).
    void mark(const char* command);

    AudioMix& mix() { return s_.mix; }
    bool has_sound_output() const { return s_.stream != nullptr; }

    // Where the picture goes (0: nowhere). The last picture is shown there at once.
    void set_window(win::HWND hwnd);
    win::HWND window() const { return picture_.window(); }
    // Shows the last picture again (after the window was resized or repainted).
    void repaint() { picture_.repaint(); }
    // The picture last shown, at its display size (XRGB8888).
    bool current_picture(std::vector<std::uint32_t>& pixels, int& width, int& height) {
        return picture_.snapshot(pixels, width, height);
    }

    // LoopHook, player thread.
    std::uint32_t next_due_ms(std::uint32_t now) override;
    void run(std::uint32_t now) override;

private:
    // Player thread.
    std::uint32_t new_serial_locked();
    std::int64_t clock_ms_locked(std::uint32_t now);
    void start_clock_locked(std::uint32_t now);
    void freeze_clock_locked(std::uint32_t now);
    void settle_at(std::int64_t ms);
    void stop_at(std::int64_t ms);
    void show_frame(VideoFrame& f);

    EngineListener& listener_;
    Options options_;
    EngineShared s_;
    Picture picture_;

    // Player thread only.
    bool playing_ = false;
    std::int64_t seek_target_ms_ = 0;   // where the last seek or stop put the medium
    bool wall_running_ = false;         // the platform clock drives the picture
    std::int64_t wall_base_ms_ = 0;
    std::uint32_t wall_start_now_ = 0;
    bool audio_ran_dry_ = false;
    bool preview_due_ = false;          // show the first frame of a seek while stopped
    std::uint32_t shown_serial_ = 0;
    std::int64_t shown_time_ms_ = -1;
    std::vector<std::int64_t> fired_;   // triggers already acted on (this serial)
    const char* marked_ = nullptr;
    std::uint32_t marked_at_ = 0;
    bool hook_added_ = false;

    std::unique_ptr<Worker> worker_;
    std::thread thread_;
};

}  // namespace plat::mpeg
