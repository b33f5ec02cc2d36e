// The message queue, timers, loop hooks and the loops that serve them.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"
#include "platform/host.h"

namespace plat {
namespace {

// One entry made by SetTimer, identified by hwnd and id together. due_ms lies on a 32-bit clock
// that wraps, so it is compared by signed difference and not with a plain less-than.
struct Timer {
    win::HWND hwnd = 0;
    win::UINT id = 0;
    std::uint32_t period_ms = 0;
    std::uint32_t due_ms = 0;
    win::TIMERPROC proc = nullptr;
    bool posted = false;  // a WM_TIMER for it waits in the queue
    unsigned fired_pass = 0;  // a timer fires at most once in one pass of run_pending
};

// Filled from any thread and emptied by the loop. Quitting is a flag and not an entry in the
// deque, so WM_QUIT comes out only once every posted message has been taken.
struct Queue {
    std::mutex mutex;
    std::deque<win::MSG> posted;  // guarded by mutex
    bool quit = false;            // guarded by mutex
    int quit_code = 0;
};

Queue& queue() {
    static Queue q;
    return q;
}

std::vector<Timer>& timers() {
    static std::vector<Timer> t;
    return t;
}

std::vector<LoopHook*>& hooks() {
    static std::vector<LoopHook*> h;
    return h;
}

// Works across the wrap of the clock: the difference is taken modulo 2^32 and read as signed. With
// at = 0xFFFFFFF0 and now = 0x10 it is 32, so the time has come; with the two swapped it is -32.
// The two times must lie less than 2^31 ms (about 24 days) apart.
bool due(std::uint32_t now, std::uint32_t at) { return static_cast<std::int32_t>(now - at) >= 0; }

bool take_posted(win::MSG* msg) {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    if (!q.posted.empty()) {
        *msg = q.posted.front();
        q.posted.pop_front();
        return true;
    }
    if (q.quit) {
        // Cleared on taking, so one PostQuitMessage yields one WM_QUIT. An inner loop that meets
        // it has to post it again, or the outer loop would never end.
        q.quit = false;
        *msg = win::MSG{};
        msg->message = win::WM_QUIT;
        msg->wParam = static_cast<win::WPARAM>(q.quit_code);
        return true;
    }
    return false;
}

// Makes up a WM_PAINT for the first visible invalid window in z-order. The invalid mark is left
// alone here, so the same window is found again until its painting clears the mark.
bool take_paint(win::MSG* msg) {
    for (win::HWND h : z_order()) {
        Window* w = find_window(h);
        if (w && w->invalid && w->show != ShowState::hidden) {
            *msg = win::MSG{};
            msg->hwnd = h;
            msg->message = win::WM_PAINT;
            return true;
        }
    }
    return false;
}

// The number of the current pass. It starts at 1 while a new Timer holds 0, so a fresh timer may
// fire at once.
unsigned& current_pass() {
    static unsigned pass = 1;
    return pass;
}

bool take_timer(win::MSG* msg, std::uint32_t now) {
    // The most overdue timer first, so a 0 ms timer cannot starve the others.
    Timer* best = nullptr;
    for (auto& t : timers()) {
        // With now = 300 and timers due at 100 and 250, the one due at 100 is chosen.
        if (!t.posted && t.fired_pass != current_pass() && due(now, t.due_ms) &&
            (!best || static_cast<std::int32_t>(t.due_ms - best->due_ms) < 0))
            best = &t;
    }
    if (!best) return false;
    *msg = win::MSG{};
    msg->hwnd = best->hwnd;
    msg->message = win::WM_TIMER;
    msg->wParam = best->id;
    // The procedure travels in lParam, and DispatchMessage compares it with the live timer before
    // calling it.
    msg->lParam = reinterpret_cast<win::LPARAM>(best->proc);
    msg->time = now;
    // Counted from now and not from the missed time, so a late timer does not fire in a burst to
    // catch up: a 50 ms timer due at 100 and taken at 130 is next due at 180.
    best->due_ms = now + best->period_ms;
    best->fired_pass = current_pass();
    return true;
}

void run_hooks(std::uint32_t now) {
    // A hook may remove itself (or another) while it runs, so they are gone through from a copy:
    // on the stack for the few there are, as this runs at every turn of the loop.
    constexpr std::size_t kOnStack = 8;
    const std::vector<LoopHook*>& registered = hooks();
    LoopHook* on_stack[kOnStack];
    std::vector<LoopHook*> on_heap;
    std::span<LoopHook*> snapshot;
    if (registered.size() <= kOnStack) {
        std::copy(registered.begin(), registered.end(), on_stack);
        snapshot = std::span<LoopHook*>(on_stack, registered.size());
    } else {
        on_heap = registered;
        snapshot = on_heap;
    }
    for (LoopHook* h : snapshot) {
        auto& live = hooks();
        // A hook that an earlier one removed in this run may already be destroyed, so its pointer
        // is looked up in the live list before it is used. A hook added during the run waits for
        // the next one.
        if (std::find(live.begin(), live.end(), h) == live.end()) continue;
        if (due(now, h->next_due_ms(now))) h->run(now);
    }
}

// Finds the earliest of the deadline, the timers and the hooks; UINT32_MAX stands for no time at
// all. With no deadline and timers due at 500 and 420 the result is 420.
std::uint32_t next_wake(std::uint32_t now, std::uint32_t deadline) {
    std::uint32_t wake = deadline;
    auto earlier = [&](std::uint32_t at) {
        if (wake == UINT32_MAX || static_cast<std::int32_t>(at - wake) < 0) wake = at;
    };
    for (auto& t : timers()) earlier(t.due_ms);
    for (LoopHook* h : hooks()) {
        std::uint32_t at = h->next_due_ms(now);
        if (at != UINT32_MAX) earlier(at);
    }
    return wake;
}

}  // namespace

bool post_message(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    win::MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    {
        auto& q = queue();
        std::lock_guard lock(q.mutex);
        q.posted.push_back(m);
    }
    // The message is in the queue before the wake, so a loop that wakes finds it. The lock is
    // already released, so the woken thread does not run into it.
    if (has_backend()) backend().wake();
    return true;
}

void kill_timers_of(win::HWND hwnd) {
    auto& t = timers();
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

bool next_message(win::MSG* msg, bool block, std::uint32_t deadline_ms) {
    return next_message_in_pass(msg, block, deadline_ms, true);
}

// Each turn runs the hooks, then tries posted messages, paints and timers in that order, and
// sleeps only when all three have nothing. It returns after one message, so the caller dispatches
// it before the next is sought.
bool next_message_in_pass(win::MSG* msg, bool block, std::uint32_t deadline_ms, bool new_pass) {
    if (new_pass) ++current_pass();
    for (;;) {
        std::uint32_t now = backend().now_ms();
        // Hooks come first, so a message that a hook posts is taken in the same turn.
        run_hooks(now);
        if (take_posted(msg)) return true;
        if (take_paint(msg)) return true;
        // The hooks may have taken time, so the clock is read again before timers are judged.
        now = backend().now_ms();
        if (take_timer(msg, now)) return true;
        // Reached only when nothing is left to dispatch, so the drawing of several messages is
        // presented together.
        present_dirty_windows();
        if (!block) return false;
        // Tested after the queue, paints and timers, so work that is ready is still handed out
        // when the deadline has passed.
        if (deadline_ms != UINT32_MAX && due(now, deadline_ms)) return false;
        std::uint32_t wake = next_wake(now, deadline_ms);
        // With now = 1000 and wake = 1040 the wait is 40. A time already past gives 0, as the
        // unsigned subtraction would otherwise turn it into a very long wait.
        std::uint32_t wait = wake == UINT32_MAX ? UINT32_MAX
                             : due(now, wake)   ? 0
                                                : wake - now;
        backend().wait_events(wait);
        ++current_pass();  // time has passed: every timer may fire again
    }
}

bool run_modal_loop(const std::function<bool()>& done) {
    win::MSG m;
    // The condition is tested before each message, so a handler that makes it true ends the loop
    // without another message being taken.
    while (!done()) {
        if (!next_message(&m, true)) continue;
        if (m.message == win::WM_QUIT) {
            win::PostQuitMessage(m.wParam);
            return false;
        }
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
    return true;
}

bool run_for(std::uint32_t ms) {
    const std::uint32_t deadline = backend().now_ms() + ms;
    win::MSG m;
    for (;;) {
        if (!next_message(&m, true, deadline)) {
            // A false return normally means the deadline; the clock is asked again, and the loop
            // goes on if it is not there yet.
            if (due(backend().now_ms(), deadline)) return true;
            continue;
        }
        if (m.message == win::WM_QUIT) {
            win::PostQuitMessage(m.wParam);
            return false;
        }
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
}

void run_pending() {
    win::MSG m;
    bool first = true;
    // One pass: what is ready now, each due timer once (a 0 ms timer would always be ready).
    while (next_message_in_pass(&m, false, UINT32_MAX, first)) {
        first = false;
        if (m.message == win::WM_QUIT) {
            win::PostQuitMessage(m.wParam);
            return;
        }
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
}

void reset_messages() {
    {
        auto& q = queue();
        std::lock_guard lock(q.mutex);
        q.posted.clear();
        q.quit = false;
        q.quit_code = 0;
    }
    timers().clear();
    hooks().clear();
}

std::uint32_t now_ms() { return backend().now_ms(); }

void add_loop_hook(LoopHook* hook) {
    // Registering a hook twice keeps one entry, so it does not run twice in a turn.
    if (std::find(hooks().begin(), hooks().end(), hook) == hooks().end()) hooks().push_back(hook);
}
void remove_loop_hook(LoopHook* hook) {
    auto& h = hooks();
    h.erase(std::remove(h.begin(), h.end(), hook), h.end());
}
void wake_player_thread() {
    if (has_backend()) backend().wake();
}

}  // namespace plat

namespace win {

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Windows are checked at dispatch: a worker thread must not look into the window table.
    return plat::post_message(hWnd, msg, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int nExitCode) {
    auto& q = plat::queue();
    {
        std::lock_guard lock(q.mutex);
        q.quit = true;
        q.quit_code = nExitCode;
    }
    if (plat::has_backend()) plat::backend().wake();
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT) {
    // The result can be ignored: blocking without a deadline returns only with a message. The
    // window and range filters are not applied.
    plat::next_message(msg, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT wRemoveMsg) {
    if (!plat::next_message(msg, false)) return FALSE;
    if (!(wRemoveMsg & PM_REMOVE)) {
        // Put it back at the front for the next taker.
        auto& q = plat::queue();
        std::lock_guard lock(q.mutex);
        // Quitting goes back as the flag, with its code still stored in the queue. A paint needs
        // no putting back, since its window is still marked invalid.
        if (msg->message == WM_QUIT) q.quit = true;
        else if (msg->message != WM_PAINT && msg->message != WM_TIMER) q.posted.push_front(*msg);
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // The character comes from bits 16 to 23 of lParam. An lParam of 0x00410001 posts WM_CHAR with
    // 0x41 ('A') and passes on the low half, 1. A key with 0 there types nothing.
    const int ch = static_cast<int>((static_cast<std::uintptr_t>(msg->lParam) >> 16) & 0xFF);
    if (!ch) return FALSE;
    plat::post_message(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam & 0xFFFF);
    return TRUE;
}

// Timers with a procedure are called directly and never reach the window, so a modal box does not
// hold them up. Other messages go to the window procedure, if the window is still there.
LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER) {
        for (auto& t : plat::timers()) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam) t.posted = false;
        }
        if (msg->lParam) {
            auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
            // A timer killed or replaced since the message was made does not run the old procedure.
            bool live = false;
            for (auto& t : plat::timers())
                if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) live = true;
            if (!live) return 0;
            proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
            return 0;
        }
    }
    if (!msg->hwnd) return 0;
    // The window may have been destroyed while the message waited in the queue.
    if (!plat::find_window(msg->hwnd)) return 0;
    if (plat::is_input_message(msg->message) && plat::input_refused(msg->hwnd)) {
        // Behind a modal box the other windows take no input, whenever it was queued; a press on
        // one of them brings the box back to the front.
        if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN)
            plat::raise_modal_boxes();
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT SetTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    if (hWnd && !plat::find_window(hWnd)) return 0;
    const std::uint32_t now = plat::backend().now_ms();
    for (auto& t : plat::timers()) {
        // The same window and id restart the existing timer. Its fired_pass is kept, so a timer
        // that resets itself from its own handler cannot fire again in the same pass.
        if (t.hwnd == hWnd && t.id == nIDEvent) {
            t.period_ms = uElapse;
            t.due_ms = now + uElapse;
            t.proc = lpTimerFunc;
            return nIDEvent ? nIDEvent : 1;
        }
    }
    plat::Timer t;
    t.hwnd = hWnd;
    t.id = nIDEvent;
    t.period_ms = uElapse;
    t.due_ms = now + uElapse;
    t.proc = lpTimerFunc;
    plat::timers().push_back(t);
    return nIDEvent ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, UINT uIDEvent) {
    auto& t = plat::timers();
    auto it = std::remove_if(t.begin(), t.end(),
                             [&](const plat::Timer& x) { return x.hwnd == hWnd && x.id == uIDEvent; });
    // Must be worked out before the erase, which makes the iterator invalid.
    const bool found = it != t.end();
    t.erase(it, t.end());
    return found ? TRUE : FALSE;
}

DWORD GetTickCount() { return plat::backend().now_ms(); }

}  // namespace win
