// The headless backend.
#include "platform/backends/headless/headless.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "platform/audio_out.h"
#include "platform/core/messages.h"
#include "platform/trace.h"

namespace plat::headless {
namespace {

using steady = std::chrono::steady_clock;

// Everything the ideal sound device has played, across the streams of a test.
struct PlayedLog {
    // Taken inside advance_locked() while a stream's own mutex is already held, so the order is
    // stream first, log second. The readers at the end take only this one.
    std::mutex mutex;
    std::vector<std::int16_t> samples;
};
PlayedLog& played_log() {
    static PlayedLog p;
    return p;
}

class HeadlessBackend;
// Not an owner: install() hands the object to set_backend() and keeps this pointer. The test
// functions below dereference it unchecked, so install() has to run first.
HeadlessBackend* g_backend = nullptr;

// Nothing plays in the background. Queued samples move to the log when frames_played(),
// frames_queued() or set_paused() calls advance_locked(), which works out from the clock how much
// is due by then. The stream holds a reference to the backend as its clock and must not outlive
// it.
class IdealAudio final : public AudioStream {
public:
    IdealAudio(Backend& clock, int rate, int channels) : clock_(clock), rate_(rate), channels_(channels) {
        start_ms_ = clock_.now_ms();
    }
    bool queue(const std::int16_t* samples, std::size_t frames) override {
        std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), samples, samples + frames * channels_);
        return true;
    }
    std::uint64_t frames_played() const override {
        std::lock_guard lock(mutex_);
        advance_locked();
        return played_;
    }
    std::size_t frames_queued() const override {
        std::lock_guard lock(mutex_);
        advance_locked();
        return pending_.size() / channels_;
    }
    void set_paused(bool paused) override {
        std::lock_guard lock(mutex_);
        // Settles the time up to now under the old state, so what was due before a pause still
        // counts as played.
        advance_locked();
        paused_ = paused;
        // Restarting from the present moment and the present count keeps the time spent paused out
        // of the next calculation.
        if (!paused) start_ms_ = clock_.now_ms(), base_ = played_;
    }
    void clear() override {
        std::lock_guard lock(mutex_);
        // Samples dropped here do not reach the log. base_ and start_ms_ go back together with
        // played_, or the time before the seek would count as due again. The paused state is left
        // as it was.
        pending_.clear();
        played_ = 0;
        base_ = 0;
        start_ms_ = clock_.now_ms();
    }
    int rate() const override { return rate_; }
    int channels() const override { return channels_; }

private:
    // Plays, at the clock's pace, what has been queued.
    void advance_locked() const {
        if (paused_) return;
        // The unsigned subtraction stays right when the 32-bit millisecond clock wraps around.
        const std::uint32_t elapsed = clock_.now_ms() - start_ms_;
        // At 44100 frames a second, 500 ms after a start with base_ 0, 22050 frames are due; in
        // stereo that is 44100 values to take from the queue.
        const std::uint64_t due = base_ + static_cast<std::uint64_t>(elapsed) * rate_ / 1000;
        while (played_ < due && !pending_.empty()) {
            const std::size_t take = std::min<std::size_t>((due - played_) * channels_, pending_.size());
            {
                std::lock_guard log(played_log().mutex);
                played_log().samples.insert(played_log().samples.end(), pending_.begin(), pending_.begin() + take);
            }
            pending_.erase(pending_.begin(), pending_.begin() + take);
            played_ += take / channels_;
        }
        // An underrun: the device waits for data, the clock of the stream does not run ahead.
        if (played_ < due) {
            // With 1000 frames due and only 300 queued, played_ stops at 300 and counting restarts
            // there. Without this, the 700 missing frames would be played in one burst as soon as
            // data came.
            base_ = played_;
            start_ms_ = clock_.now_ms();
        }
    }

    Backend& clock_;
    const int rate_, channels_;
    mutable std::mutex mutex_;
    // Mutable, as are the counters below, because the const queries have to bring the playback up
    // to date before they answer.
    mutable std::deque<std::int16_t> pending_;
    // base_ is the value of played_ at the moment start_ms_; the frames due are counted from that
    // pair.
    mutable std::uint64_t played_ = 0, base_ = 0;
    mutable std::uint32_t start_ms_ = 0;
    bool paused_ = false;
};

class HeadlessBackend final : public Backend {
public:
    std::uint32_t now_ms() override {
        // The offset is the virtual time at the switch to the real clock, so callers see time
        // carry on instead of jumping.
        if (real_clock_) return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - epoch_).count()) + real_offset_;
        return virtual_ms_;
    }

    void wait_events(std::uint32_t timeout_ms) override {
        std::unique_lock lock(mutex_);
        // A wake() that came before the wait is remembered and used up here, and the virtual clock
        // does not move for it.
        if (woken_) {
            woken_ = false;
            return;
        }
        if (real_clock_) {
            // Even a wait without a timeout returns after 30 seconds of real time, woken or not.
            if (timeout_ms == UINT32_MAX) cv_.wait_for(lock, std::chrono::seconds(30), [&] { return woken_; });
            else cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return woken_; });
            woken_ = false;
            return;
        }
        if (timeout_ms != UINT32_MAX) {
            virtual_ms_ += timeout_ms;  // nothing else can happen meanwhile: jump to the deadline
            return;
        }
        // Only another thread can end this wait.
        if (!cv_.wait_for(lock, std::chrono::seconds(20), [&] { return woken_; })) {
            // Under the virtual clock a wait without a deadline would hang the test for good, so
            // after 20 real seconds without a wake() the program aborts with a message.
            std::fprintf(stderr, "headless: the message loop waits for nothing (no timer, no message)\n");
            std::abort();
        }
        woken_ = false;
    }

    void wake() override {
        {
            // The flag is set under the mutex so that a waiter between its check and its sleep
            // cannot miss it.
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        cv_.notify_all();
    }

    int scale() override { return scale_; }
    int screen_width() override { return screen_w_; }
    int screen_height() override { return screen_h_; }
    FrameMetrics frame_metrics() override { return metrics_; }

    void window_created(const WindowView& v) override { views_[v.hwnd] = v; }
    void window_changed(const WindowView& v) override { views_[v.hwnd] = v; }
    void window_destroyed(win::HWND h) override {
        views_.erase(h);
        presents_.erase(h);
        shown_.erase(h);
    }
    void window_raised(win::HWND) override {}
    void present(win::HWND h, const Framebuffer& fb) override {
        ++presents_[h];
        // A full copy, so the core may go on drawing into its framebuffer without changing what
        // presented() returns.
        shown_[h] = fb;
    }
    bool shows_overlays() override { return overlays_; }
    void keep_screen_awake(bool awake, const char* activity) override {
        awake_changes_.push_back(awake ? activity : "");
    }

    void set_cursor(CursorKind k) override { cursor_ = k; }
    win::POINT cursor_pos() override { return cursor_pos_; }
    void set_capture(win::HWND h) override { capture_ = h; }
    bool key_down(int vk) override { return keys_.count(vk) > 0; }

    std::unique_ptr<AudioStream> open_audio(int rate, int channels) override {
        if (rate <= 0 || channels <= 0) return nullptr;
        return std::make_unique<IdealAudio>(*this, rate, channels);
    }

    std::optional<std::string> choose_file(const FileChooserRequest& r, void (*)()) override {
        file_requests_.push_back(r);
        if (file_answers_.empty()) return std::nullopt;
        auto a = file_answers_.front();
        file_answers_.pop_front();
        return a;
    }

    std::optional<ScriptedBoxAnswer> scripted_box(const std::string& text, const std::string& caption,
                                                  unsigned flags) override {
        // Recorded before an answer is looked for, so boxes() also lists the unscripted ones and
        // those shown as real windows.
        boxes_.push_back({text, caption, flags, plat::trace_size()});
        if (box_answers_.empty()) {
            if (real_boxes_) return std::nullopt;
            // The defaults of the struct: IDOK after 0 ms.
            return ScriptedBoxAnswer{};
        }
        auto a = box_answers_.front();
        box_answers_.pop_front();
        return a;
    }

    // State the test API reaches.
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    bool real_clock_ = false;
    steady::time_point epoch_ = steady::now();
    std::uint32_t real_offset_ = 0;
    std::uint32_t virtual_ms_ = 0;
    int screen_w_ = 1024, screen_h_ = 768;
    int scale_ = 1;
    FrameMetrics metrics_;
    std::map<win::HWND, WindowView> views_;
    std::map<win::HWND, int> presents_;
    std::map<win::HWND, Framebuffer> shown_;  // what the screen would show, overlays included
    bool overlays_ = false;
    std::vector<std::string> awake_changes_;
    CursorKind cursor_ = CursorKind::arrow;
    win::POINT cursor_pos_;
    win::HWND capture_ = 0;
    std::set<int> keys_;
    std::deque<ScriptedBoxAnswer> box_answers_;
    bool real_boxes_ = false;
    std::vector<BoxRecord> boxes_;
    std::deque<std::optional<std::string>> file_answers_;
    std::vector<FileChooserRequest> file_requests_;
};

}  // namespace

void install() {
    // The backend is created once and reused by later calls. It must be set before
    // start_platform() runs.
    if (!g_backend) {
        auto b = std::make_unique<HeadlessBackend>();
        g_backend = b.get();
        set_backend(std::move(b));
        start_platform();
    }
    // Runs before the backend's own fields are cleared, so anything the reset tells the backend is
    // wiped too.
    reset_platform();
    HeadlessBackend& b = *g_backend;
    // epoch_ and real_offset_ need no reset, since use_real_clock(true) sets both before they are
    // read.
    b.real_clock_ = false;
    b.virtual_ms_ = 0;
    b.woken_ = false;
    b.screen_w_ = 1024;
    b.screen_h_ = 768;
    b.scale_ = 1;
    b.metrics_ = FrameMetrics{};
    b.views_.clear();
    b.presents_.clear();
    b.shown_.clear();
    b.overlays_ = false;
    b.awake_changes_.clear();
    b.cursor_ = CursorKind::arrow;
    b.cursor_pos_ = {};
    b.capture_ = 0;
    b.keys_.clear();
    b.box_answers_.clear();
    b.real_boxes_ = false;
    b.boxes_.clear();
    b.file_answers_.clear();
    b.file_requests_.clear();
    headless_clear_played_samples();
    trace_capture(true);
}

void set_screen(int w, int h) {
    g_backend->screen_w_ = w;
    g_backend->screen_h_ = h;
}
void set_metrics(const FrameMetrics& m) { g_backend->metrics_ = m; }
void use_real_clock(bool on) {
    HeadlessBackend& b = *g_backend;
    // Switching on twice must do nothing: a second pass would take the offset from virtual_ms_,
    // which stands still meanwhile, and time would jump back.
    if (on == b.real_clock_) return;
    if (on) {
        b.epoch_ = steady::now();
        // Switched on at virtual time 5000, the clock reads 5200 after 200 real ms, and switching
        // off goes on from 5200.
        b.real_offset_ = b.virtual_ms_;
    } else {
        // Has to be read while real_clock_ is still set, otherwise now_ms() would just return the
        // old virtual_ms_.
        b.virtual_ms_ = b.now_ms();
    }
    b.real_clock_ = on;
}
// Counts only under the virtual clock: with the real one on, now_ms() ignores this value and
// switching back overwrites it.
void advance_clock(std::uint32_t ms) { g_backend->virtual_ms_ += ms; }

void mouse(win::HWND hwnd, MouseKind kind, int x, int y, bool shift, bool ctrl) {
    win::POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    win::ClientToScreen(hwnd, &p);
    // The cursor is kept in screen coordinates while the input takes client ones. It is set first,
    // so a handler that asks for the position finds the point of this event.
    g_backend->cursor_pos_ = p;
    input_mouse(hwnd, kind, x, y, shift, ctrl);
}
void click(win::HWND hwnd, int x, int y, bool shift, bool ctrl) {
    mouse(hwnd, MouseKind::left_down, x, y, shift, ctrl);
    mouse(hwnd, MouseKind::left_up, x, y, shift, ctrl);
}
void key(win::HWND hwnd, const KeyInput& k) { input_key(hwnd, k); }
void type(win::HWND hwnd, char ch, bool ctrl) {
    KeyInput k;
    k.ch = static_cast<unsigned char>(ch);
    // Letters use the upper-case code as their key: 'a' (97) gives 65, 'A'. Other characters,
    // digits among them, use their own code unless one of the cases below replaces it.
    k.vk = (ch >= 'a' && ch <= 'z') ? ch - 32 : static_cast<unsigned char>(ch);
    if (ch == '\r' || ch == '\n') k.vk = win::VK_RETURN, k.ch = 13;
    if (ch == 27) k.vk = win::VK_ESCAPE;
    if (ch == '\t') k.vk = win::VK_TAB;
    k.ctrl = ctrl;
    input_key(hwnd, k);
}
void set_cursor_pos(int x, int y) { g_backend->cursor_pos_ = {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }
// Changes only what key_down() reports; no key message is sent.
void set_key_down(int vk, bool down) {
    if (down) g_backend->keys_.insert(vk);
    else g_backend->keys_.erase(vk);
}

void script_box(const ScriptedBoxAnswer& a) { g_backend->box_answers_.push_back(a); }
void use_real_boxes(bool on) { g_backend->real_boxes_ = on; }
const std::vector<BoxRecord>& boxes() { return g_backend->boxes_; }
void clear_boxes() { g_backend->boxes_.clear(); }

void script_file_choice(std::optional<std::string> path) { g_backend->file_answers_.push_back(std::move(path)); }
const std::vector<FileChooserRequest>& file_requests() { return g_backend->file_requests_; }

// Returns a copy of the last state the core reported, or nothing once the window is destroyed.
std::optional<WindowView> view(win::HWND h) {
    auto it = g_backend->views_.find(h);
    if (it == g_backend->views_.end()) return std::nullopt;
    return it->second;
}
CursorKind cursor() { return g_backend->cursor_; }
win::HWND capture() { return g_backend->capture_; }
void show_overlays(bool on) { g_backend->overlays_ = on; }
void set_scale(int scale) { g_backend->scale_ = scale; }
const std::vector<std::string>& screen_awake_changes() { return g_backend->awake_changes_; }

int presents(win::HWND h) {
    auto it = g_backend->presents_.find(h);
    return it == g_backend->presents_.end() ? 0 : it->second;
}

// The pointer leads into the backend's map: the next present() changes the pixels behind it, and
// destroying the window or calling install() ends its life.
const Framebuffer* presented(win::HWND h) {
    auto it = g_backend->shown_.find(h);
    return it == g_backend->shown_.end() ? nullptr : &it->second;
}

}  // namespace plat::headless

namespace plat {

// Copied under the lock because a stream may be appending. Samples that are due but not yet
// settled by a call on their stream are not included.
std::vector<std::int16_t> headless_played_samples() {
    std::lock_guard lock(headless::played_log().mutex);
    return headless::played_log().samples;
}
void headless_clear_played_samples() {
    std::lock_guard lock(headless::played_log().mutex);
    headless::played_log().samples.clear();
}

}  // namespace plat
