/*
 * Plays a list of segments with two threads that meet in s_, guarded by its mutex. The worker runs
 * on its own thread and is woken through worker_cv; the player's loop asks next_due_ms when to
 * wake and calls run, which shows due pictures and raises events. Each seek takes a new serial, so
 * pictures queued for an older position can be told apart and dropped. Time comes from the sound
 * played, or from the platform clock when there is no sound or it has ended. start must come
 * before seeking or playing.
 */
#include "platform/devices/mpeg/engine.h"
#include "platform/devices/mpeg/form2_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/devices/mpeg/worker.h"

namespace plat::mpeg {

Engine::Engine(EngineListener& listener, Options options) : listener_(listener), options_(options) {}

// The hook goes first, so the loop no longer calls into a dying engine. quit is set under the
// mutex so that a worker about to wait cannot miss it, and the thread is joined before the worker
// it runs is destroyed.
Engine::~Engine() {
    if (hook_added_) remove_loop_hook(this);
    {
        std::lock_guard<std::mutex> lk(s_.mutex);
        s_.quit = true;
    }
    s_.worker_cv.notify_all();
    if (thread_.joinable()) thread_.join();
    worker_.reset();
}

// The shared state is filled in without the lock because the worker thread does not exist yet;
// keep such setup above the thread's creation. Without a first demuxer the info keeps its
// defaults, so no sound output is opened.
void Engine::start(std::vector<Segment> segments, std::unique_ptr<Demuxer> first) {
    s_.segments = std::move(segments);
    s_.auto_pause = options_.auto_pause;
    if (first) s_.info = first->info();
    s_.length_ms = 0;
    // The length is the latest end of a segment: one at 0 lasting 60000 ms and one at 60000
    // lasting 30000 ms give 90000.
    for (const Segment& s : s_.segments) s_.length_ms = std::max(s_.length_ms, s.offset_ms + s.duration_ms);
    picture_.set_display_width(s_.info.display_width);
    if (s_.info.has_audio && options_.sound) {
        s_.out_rate = s_.info.sample_rate > 0 ? s_.info.sample_rate : 44100;
        s_.stream = open_audio_stream(s_.out_rate, 2);
        if (s_.stream) {
            // The output may run at another rate than the one asked for; later conversions between
            // samples and time must use its real rate.
            s_.out_rate = s_.stream->rate();
            s_.stream->set_paused(true);
        }
    }
    worker_ = std::make_unique<Worker>(s_, std::move(first));
    thread_ = std::thread([this] { worker_->run(); });
    add_loop_hook(this);
    hook_added_ = true;
    // Queues the first request, so the opening picture appears before play is called.
    seek_ms(0);
}

// The caller holds s_.mutex. Everything that belonged to the old position goes in one step:
// pictures, queued sound, end and failure flags, triggers. This is also what lets a stream that
// ended or failed be played again after a seek.
std::uint32_t Engine::new_serial_locked() {
    ++s_.serial;
    s_.frames.clear();
    if (s_.stream) {
        s_.stream->set_paused(true);
        s_.stream->clear();
    }
    s_.audio_clock_valid = false;
    s_.audio_done = false;
    s_.eof = false;
    s_.failed = false;
    s_.triggers_ms.clear();
    s_.resolved_ms = -1;
    return s_.serial;
}

void Engine::seek_ms(std::int64_t ms) {
    ms = std::clamp<std::int64_t>(ms, 0, s_.length_ms);
    {
        std::lock_guard<std::mutex> lk(s_.mutex);
        s_.request = SeekRequest{new_serial_locked(), false, ms};
        s_.request_pending = true;
        s_.frame_wanted = true;
    }
    s_.worker_cv.notify_all();
    settle_at(ms);
}

std::int64_t Engine::seek_byte(std::int64_t byte, std::uint32_t wait_ms) {
    std::int64_t result;
    {
        std::unique_lock<std::mutex> lk(s_.mutex);
        s_.request = SeekRequest{new_serial_locked(), true, byte};
        s_.request_pending = true;
        s_.frame_wanted = true;
        s_.worker_cv.notify_all();
        // The wait releases the mutex, which lets the worker take the request. resolved_ms was set
        // to -1 under this same lock, so the answer of an earlier seek cannot be mistaken for this
        // one. A failure or the end of the stream cuts the wait short and leads to the estimate
        // too.
        s_.resolved_cv.wait_for(lk, std::chrono::milliseconds(wait_ms),
                              [&] { return s_.resolved_ms >= 0 || s_.failed || s_.eof; });
        if (s_.resolved_ms >= 0) {
            result = s_.resolved_ms;
        } else {
            // Not found in time: estimate from the Video CD rate (75 sectors a second).
            result = byte * 1000 / (kPayloadBytes * 75);
        }
    }
    result = std::clamp<std::int64_t>(result, 0, s_.length_ms);
    settle_at(result);
    return result;
}

// Both clocks get the target as their base, since it is not yet known which one will run. Clearing
// fired_ lets triggers stop the play again when it passes them anew. The end point is dropped as
// well, so play has to be called after the seek, not before.
void Engine::settle_at(std::int64_t ms) {
    // After a seek: stopped at the target, its first picture shown when it comes.
    playing_ = false;
    seek_target_ms_ = ms;
    wall_running_ = false;
    wall_base_ms_ = ms;
    audio_ran_dry_ = false;
    preview_due_ = true;
    fired_.clear();
    s_.end_ms = -1;
}

// Counts on from wall_base_ms_, so a caller that wants another starting point sets the base first.
void Engine::start_clock_locked(std::uint32_t now) {
    wall_running_ = true;
    wall_start_now_ = now;
}

void Engine::freeze_clock_locked(std::uint32_t now) {
    // The unsigned difference stays right when the millisecond counter wraps: a start at
    // 4294967290 and a now of 10 give 16 ms.
    if (wall_running_) wall_base_ms_ += static_cast<std::int64_t>(now - wall_start_now_);
    wall_running_ = false;
}

// The caller holds s_.mutex. This is more than a getter: it can hand the clock over from the sound
// to the platform, and audio_ran_dry_ then keeps it there until the next seek.
std::int64_t Engine::clock_ms_locked(std::uint32_t now) {
    const bool audio_clock = s_.stream && s_.info.has_audio && !audio_ran_dry_;
    if (audio_clock) {
        if (!s_.audio_clock_valid) {
            // Until the first sound arrives the time stands still at the target, so pictures do
            // not run ahead of it.
            if (!playing_ || !s_.audio_done) return seek_target_ms_;
            // No sound will come at all: the platform clock runs the pictures.
            audio_ran_dry_ = true;
            wall_base_ms_ = seek_target_ms_;
            start_clock_locked(now);
            return wall_base_ms_;
        }
        const std::int64_t played = static_cast<std::int64_t>(s_.stream->frames_played());
        const std::int64_t ms = samples_to_ms(s_.audio_base_sample + played, s_.out_rate);
        // An empty queue alone is not enough: while audio_done is false more sound may come, and
        // the clock must wait for it. Taking the current time as the new base keeps the position
        // from jumping at the change.
        if (playing_ && s_.audio_done && s_.stream->frames_queued() == 0) {
            // The sound is over but pictures are left: the platform clock takes over.
            audio_ran_dry_ = true;
            wall_base_ms_ = ms;
            start_clock_locked(now);
        }
        return ms;
    }
    if (wall_running_) return wall_base_ms_ + static_cast<std::int64_t>(now - wall_start_now_);
    return wall_base_ms_;
}

// A negative end_ms means no end point. The platform clock starts here only when a picture of the
// current serial is already on screen; one left from before a seek does not count.
void Engine::play(std::int64_t end_ms) {
    {
        std::lock_guard<std::mutex> lk(s_.mutex);
        s_.end_ms = end_ms;
        playing_ = true;
        if (s_.stream && !audio_ran_dry_) s_.stream->set_paused(false);
        // Without sound the clock starts with the first picture (see run()).
        if ((!s_.stream || !s_.info.has_audio || audio_ran_dry_) && shown_serial_ == s_.serial && shown_time_ms_ >= 0)
            start_clock_locked(now_ms());
    }
    s_.worker_cv.notify_all();
    // While stopped, next_due_ms may have told the loop to sleep without limit, so it has to ask
    // again.
    wake_player_thread();
}

void Engine::pause() {
    if (!playing_) return;
    const std::uint32_t now = now_ms();
    std::lock_guard<std::mutex> lk(s_.mutex);
    // The position is taken before playing_ is cleared and the clock frozen, because the clock's
    // answer depends on both. It is kept in seek_target_ms_, which position_ms returns while
    // stopped.
    const std::int64_t pos = std::clamp<std::int64_t>(clock_ms_locked(now), 0, s_.length_ms);
    playing_ = false;
    if (s_.stream) s_.stream->set_paused(true);
    freeze_clock_locked(now);
    seek_target_ms_ = pos;
}

// Sets the position to ms instead of freezing the clock where it is: an end at 5000 noticed at
// 5012 still reads 5000.
void Engine::stop_at(std::int64_t ms) {
    // Player thread, s_.mutex held.
    playing_ = false;
    if (s_.stream) s_.stream->set_paused(true);
    wall_running_ = false;
    wall_base_ms_ = ms;
    seek_target_ms_ = ms;
}

std::int64_t Engine::position_ms() {
    if (!playing_) return seek_target_ms_;
    std::lock_guard<std::mutex> lk(s_.mutex);
    return std::clamp<std::int64_t>(clock_ms_locked(now_ms()), 0, s_.length_ms);
}

void Engine::set_window(win::HWND hwnd) { picture_.set_window(hwnd); }

void Engine::mark(const char* command) {
    static const char* const path = std::getenv("VORNET_MPEG_TIMING");
    if (!path || !*path) return;
    // Only the pointer is kept, so the text must live until the next picture is shown and logged.
    marked_ = command;
    marked_at_ = now_ms();
}

void Engine::show_frame(VideoFrame& f) {
    shown_serial_ = f.serial;
    shown_time_ms_ = f.time_ms;
    picture_.show(f.frame.get());
    if (marked_) {
        if (std::FILE* log = std::fopen(std::getenv("VORNET_MPEG_TIMING"), "a")) {
            std::fprintf(log, "%s %u\n", marked_, now_ms() - marked_at_);
            std::fclose(log);
        }
        marked_ = nullptr;
    }
}

// Gives the now_ms time at which run has work, now for at once, or UINT32_MAX when only a wake
// from elsewhere can bring some. It also sets the flags that say what the player is waiting for.
std::uint32_t Engine::next_due_ms(std::uint32_t now) {
    // A resized window gets the picture again at its new size, also while nothing plays.
    if (picture_.window_resized()) return now;
    std::lock_guard<std::mutex> lk(s_.mutex);
    while (!s_.frames.empty() && s_.frames.front().serial != s_.serial) s_.frames.pop_front();
    if (s_.failed && !playing_) return now;
    if (preview_due_ && (!s_.frames.empty() || s_.eof || s_.failed)) return now;
    if (!playing_) return UINT32_MAX;
    const bool audio_clock = s_.stream && s_.info.has_audio && !audio_ran_dry_;
    if (!audio_clock && !wall_running_) {
        if (!s_.frames.empty() || s_.eof) return now;  // start the clock with the first picture
        s_.frame_wanted = true;
        return UINT32_MAX;
    }
    if (audio_clock && !s_.audio_clock_valid && !s_.audio_done) {
        s_.frame_wanted = true;  // woken when the first sound is queued
        return UINT32_MAX;
    }
    const std::int64_t clock = clock_ms_locked(now);
    std::int64_t due = INT64_MAX;
    // due counts milliseconds from now, and the earliest candidate wins. A moment already past
    // counts as 0, not as a negative wait.
    auto consider = [&](std::int64_t at_ms) { due = std::min(due, std::max<std::int64_t>(0, at_ms - clock)); };
    if (!s_.frames.empty()) consider(s_.frames.front().time_ms);
    for (std::int64_t t : s_.triggers_ms)
        if (std::find(fired_.begin(), fired_.end(), t) == fired_.end()) consider(t);
    if (s_.end_ms >= 0) consider(s_.end_ms);
    if ((s_.eof || s_.failed) && s_.frames.empty()) {
        if (audio_clock) {
            // The end comes when the output has played what it holds.
            due = std::min<std::int64_t>(due, samples_to_ms(static_cast<std::int64_t>(s_.stream->frames_queued()), s_.out_rate));
        } else {
            due = 0;
        }
    }
    if (audio_clock) {
        // Wake the worker when half the sound queued ahead is played; when the output ran dry,
        // the worker wakes the player as it queues more.
        const std::int64_t queued_ms = samples_to_ms(static_cast<std::int64_t>(s_.stream->frames_queued()), s_.out_rate);
        // Sound queued up to a "to" point needs no more.
        const bool to_end = s_.end_ms >= 0 && clock + queued_ms >= s_.end_ms - 1;
        if (!s_.audio_done && queued_ms > 0 && !to_end)
            due = std::min(due, std::max<std::int64_t>(0, queued_ms - kAudioAheadMs / 2));
        s_.sound_wanted = queued_ms == 0 && !s_.audio_done;
    }
    s_.frame_wanted = s_.frames.empty();
    if (due == INT64_MAX) return UINT32_MAX;
    // The wait is capped at a second: with now at 5000, something due in 40 ms gives 5040, while a
    // trigger 30 seconds off gives 6000 and a fresh look then.
    return now + static_cast<std::uint32_t>(std::min<std::int64_t>(due, 1000));
}

// Decides under the lock, but draws and calls the listener after releasing it. Drawing thus does
// not hold up the worker, and a listener can call seek_ms or pause, which take the same mutex. One
// call raises at most one event.
void Engine::run(std::uint32_t now) {
    enum class Event { none, end, failed, auto_paused } event = Event::none;
    VideoFrame to_show;
    bool have_frame = false;
    bool feed_worker = false;
    {
        std::lock_guard<std::mutex> lk(s_.mutex);
        while (!s_.frames.empty() && s_.frames.front().serial != s_.serial) s_.frames.pop_front();
        if (s_.failed && !playing_) {
            // Clearing the flag makes sure the failure is reported once.
            s_.failed = false;
            s_.eof = true;  // nothing more comes for this serial
            preview_due_ = false;
            event = Event::failed;
        } else if (preview_due_ && !s_.frames.empty()) {
            to_show = std::move(s_.frames.front());
            s_.frames.pop_front();
            have_frame = true;
            preview_due_ = false;
        } else if (preview_due_ && s_.eof) {
            preview_due_ = false;
        }
        // The worker is woken when it has something worth doing: the queue of pictures is half
        // empty, the sound at the output runs low, or the play ended.
        feed_worker = (have_frame && s_.frames.size() <= kRefillFrames) || event != Event::none ||
                      (s_.stream && static_cast<std::int64_t>(s_.stream->frames_queued()) <
                                        ms_to_samples(kAudioAheadMs / 2, s_.out_rate));
        if (event == Event::none && playing_) {
            const bool audio_clock = s_.stream && s_.info.has_audio && !audio_ran_dry_;
            // have_frame counts too, because the preview branch above may just have taken the only
            // picture from the queue.
            if (!audio_clock && !wall_running_ && (!s_.frames.empty() || s_.eof || have_frame)) {
                wall_base_ms_ = seek_target_ms_;
                start_clock_locked(now);
            }
            const std::int64_t clock = clock_ms_locked(now);
            // Every picture that is due; only the last one is shown (late ones are dropped).
            while (!s_.frames.empty() && s_.frames.front().time_ms <= clock + 2 &&
                   (s_.end_ms < 0 || s_.frames.front().time_ms < s_.end_ms)) {
                // Each due picture replaces the one before: at clock 1030, pictures at 960, 1000
                // and 1032 are all taken and the one at 1032 is shown, as 2 ms early is allowed.
                // Pictures at or after the end point stay in the queue.
                to_show = std::move(s_.frames.front());
                s_.frames.pop_front();
                have_frame = true;
            }
            std::int64_t trigger = -1;
            // Finds the earliest trigger reached but not yet fired: with 3000 and 2000 in the list
            // and the clock at 3100, it is 2000.
            for (std::int64_t t : s_.triggers_ms)
                if (t <= clock && std::find(fired_.begin(), fired_.end(), t) == fired_.end() &&
                    (trigger < 0 || t < trigger))
                    trigger = t;
            const std::int64_t end = s_.end_ms;
            if (trigger >= 0 && (end < 0 || trigger < end)) {
                // Remembered so that resuming from here does not stop at the same trigger again.
                fired_.push_back(trigger);
                playing_ = false;
                if (s_.stream) s_.stream->set_paused(true);
                freeze_clock_locked(now);
                seek_target_ms_ = std::clamp<std::int64_t>(clock, 0, s_.length_ms);
                event = Event::auto_paused;
            } else if (end >= 0 && clock >= end) {
                stop_at(std::min(end, s_.length_ms));
                event = Event::end;
            } else if ((s_.eof || s_.failed) && s_.frames.empty() &&
                       (!audio_clock || s_.stream->frames_queued() == 0)) {
                // What was decoded before a failure is shown first; the notice comes where
                // the picture stops.
                if (s_.failed) {
                    s_.failed = false;
                    s_.eof = true;
                    stop_at(std::clamp<std::int64_t>(clock, 0, s_.length_ms));
                    event = Event::failed;
                } else {
                    // This comes out as the full length: a clock of 89950 in a length of 90000
                    // stops at 90000, so a play to the end reads as complete.
                    stop_at(std::clamp<std::int64_t>(std::max(clock, s_.length_ms), 0, s_.length_ms));
                    event = Event::end;
                }
            }
        }
        // Checked again because the part above may have raised an event or taken more pictures
        // since the first test.
        if (event != Event::none || (have_frame && s_.frames.size() <= kRefillFrames)) feed_worker = true;
    }
    if (feed_worker) s_.worker_cv.notify_all();
    if (have_frame) show_frame(to_show);
    else if (picture_.window_resized()) picture_.repaint();
    switch (event) {
        case Event::end: listener_.engine_reached_end(); break;
        case Event::failed: listener_.engine_failed(); break;
        case Event::auto_paused: listener_.engine_auto_paused(); break;
        case Event::none: break;
    }
}

}  // namespace plat::mpeg
