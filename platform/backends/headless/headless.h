// The headless backend for tests: a memory framebuffer per window, a virtual clock that tests
// advance, injected mouse and keys, scripted answers for modal boxes and the file chooser, and an
// ideal sound device that plays at the clock's pace and keeps what it played.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace plat::headless {

// Makes the headless backend the platform's backend (once per test program) and resets the
// platform and the backend's own state: a 1024 x 768 screen, frames 4/4, caption 20, clock 0.
void install();

void set_screen(int width, int height);
// The desktop's scale (Backend::scale()); this backend keeps no screen pixels, so every picture
// goes into the framebuffer whatever it is.
void set_scale(int scale);
void set_metrics(const FrameMetrics& metrics);
// Real time instead of the virtual clock (for tests of the real MPEG driver).
void use_real_clock(bool on);
// Moves the virtual clock on without dispatching anything.
void advance_clock(std::uint32_t ms);

// Input, posted at once to the window (client coordinates).
void mouse(win::HWND hwnd, MouseKind kind, int x, int y, bool shift = false, bool ctrl = false);
void click(win::HWND hwnd, int x, int y, bool shift = false, bool ctrl = false);
void key(win::HWND hwnd, const KeyInput& key);
void type(win::HWND hwnd, char ch, bool ctrl = false);  // a key that types ch
void set_cursor_pos(int screen_x, int screen_y);
void set_key_down(int vk, bool down);

// Modal boxes: each box takes the next scripted answer (default: OK at once) and is recorded.
struct BoxRecord {
    std::string text;
    std::string caption;
    unsigned flags = 0;
    std::size_t trace_at = 0;  // the length of the captured trace when the box came up
};
void script_box(const ScriptedBoxAnswer& answer);
// With real boxes on, a box without a scripted answer is the platform's real modal box window.
void use_real_boxes(bool on);
const std::vector<BoxRecord>& boxes();
void clear_boxes();

// The file chooser: the next answer (a full path, or nothing for cancel); cancel by default.
void script_file_choice(std::optional<std::string> path);
const std::vector<FileChooserRequest>& file_requests();

// What the backend was told.
std::optional<WindowView> view(win::HWND hwnd);
CursorKind cursor();
win::HWND capture();
int presents(win::HWND hwnd);  // how often a window was presented
// The pixels last presented for a window (what the screen shows: its client area with any
// overlay drawn over it); null before the first.
const Framebuffer* presented(win::HWND hwnd);
// Whether the backend says it shows overlay lines (off after install(): nobody sees them).
void show_overlays(bool on);
// Every change the backend was told of keeping the screen awake: the activity's name while
// awake, "" when the screen may blank again.
const std::vector<std::string>& screen_awake_changes();

}  // namespace plat::headless
