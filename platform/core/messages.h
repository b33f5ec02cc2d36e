// The core's message queue, timers and loop (player thread, except post_message).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/backend.h"
#include "platform/win.h"

namespace plat {

// Thread-safe.
bool post_message(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
void kill_timers_of(win::HWND hwnd);

// Takes the next message to dispatch: posted messages first, then paint, then due timers.
// With `block`, waits (running loop hooks, presenting drawn windows) until one is there or the
// clock reaches `deadline_ms` (UINT32_MAX: no deadline). False when none was taken.
bool next_message(win::MSG* msg, bool block, std::uint32_t deadline_ms = UINT32_MAX);
// The same, where `new_pass` false keeps the timers that already fired in this pass from firing.
bool next_message_in_pass(win::MSG* msg, bool block, std::uint32_t deadline_ms, bool new_pass);

// A modal loop: dispatches everything until done() says so. A WM_QUIT met inside ends the loop
// and is posted again for the outer loop. Returns false when WM_QUIT ended it.
bool run_modal_loop(const std::function<bool()>& done);

// Dispatches messages and timers until the clock has advanced by `ms` (tests drive the virtual
// clock with it; modal boxes opened meanwhile run their own loops). False when WM_QUIT came.
bool run_for(std::uint32_t ms);
// Dispatches what is ready now, without waiting.
void run_pending();

void reset_messages();

// Internal hand-offs between core files.
win::HWND capture_window();
void window_moved_by_user(win::HWND hwnd, int client_x, int client_y);
void window_resized_by_user(win::HWND hwnd, int client_w, int client_h);
void window_show_state_by_user(win::HWND hwnd, ShowState state);
void window_activated_by_user(win::HWND hwnd);

}  // namespace plat
