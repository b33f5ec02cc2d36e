// The contract between the platform core and a backend (SDL2 in the program, headless in the
// tests). The core owns windows, messages, timers and framebuffers; a backend shows windows,
// delivers input, keeps the clock and plays sound. Nothing above the backends knows which runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_out.h"
#include "platform/host.h"
#include "platform/win.h"

namespace plat {

struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // XRGB8888, row-major, top row first
    void resize(int w, int h);
    std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
};

enum class ShowState { hidden, normal, minimized, maximized };

// What a backend needs to show one window.
struct WindowView {
    win::HWND hwnd = 0;
    std::string title;
    win::DWORD style = 0;
    win::HWND owner = 0;         // the window a box belongs to (0: none)
    win::RECT client_on_screen;  // the client area in screen coordinates
    ShowState show = ShowState::hidden;
    bool full_screen = false;  // popup style covering the whole screen
    bool decorated = false;    // has a caption: the window manager draws frame and caption
};

struct FrameMetrics {
    int cx_frame = 4;
    int cy_frame = 4;
    int cy_caption = 20;
    int cy_menu = 19;
};

enum class CursorKind { arrow, wait, hand };

struct FileChooserRequest {
    win::HWND owner = 0;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // label, "*.mpg;*.dat"
    std::string initial_directory;
};

// An answer that the headless backend gives in place of a modal box.
struct ScriptedBoxAnswer {
    int result = win::IDOK;
    std::uint32_t after_ms = 0;  // virtual time the box stays open (timers keep running)
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::uint32_t now_ms() = 0;
    // Waits until input arrives, wake() is called, or timeout_ms passes (UINT32_MAX: no
    // timeout), delivering input through the core's input_* calls.
    virtual void wait_events(std::uint32_t timeout_ms) = 0;
    // Safe from any thread.
    virtual void wake() = 0;

    // Everything the core is told and tells (screen, windows, the mouse) is in the skin's own
    // pixels; the backend shows each of them as scale() x scale() pixels of the screen.
    virtual int scale() { return 1; }
    virtual int screen_width() = 0;
    virtual int screen_height() = 0;
    virtual FrameMetrics frame_metrics() { return {}; }

    virtual void window_created(const WindowView& view) = 0;
    virtual void window_changed(const WindowView& view) = 0;
    virtual void window_destroyed(win::HWND hwnd) = 0;
    virtual void window_raised(win::HWND hwnd) = 0;
    virtual void present(win::HWND hwnd, const Framebuffer& fb) = 0;
    // A shown window's own pixels on the screen, for a picture converted straight into them
    // (scale() times the client area each way); false where the backend keeps none (the core
    // then uses the framebuffer and present()).
    virtual bool lock_screen_pixels(win::HWND /*hwnd*/, PictureTarget& /*target*/) { return false; }
    virtual void unlock_screen_pixels(win::HWND /*hwnd*/, bool /*show*/) {}
    // A 4:2:0 picture scaled and converted by the GPU into `area` of a shown window's client
    // area, black around it; false where the backend has no GPU path for the window.
    virtual bool present_yuv(win::HWND /*hwnd*/, const YuvPicture& /*picture*/, const PictureRect& /*area*/) {
        return false;
    }
    // Whether the backend shows a window's overlay line (platform/overlay.h) over what it
    // presents and over the pictures put straight on the screen.
    virtual bool shows_overlays() { return false; }

    // While `awake`, the desktop's screen saver and power saving keep away, for `activity`
    // ("Playing video"); otherwise the screen may blank as it would without us.
    virtual void keep_screen_awake(bool /*awake*/, const char* /*activity*/) {}

    virtual void set_cursor(CursorKind kind) = 0;
    virtual win::POINT cursor_pos() = 0;
    virtual void set_capture(win::HWND hwnd) = 0;  // 0 releases
    // Whether a key (Shift, Control, Menu) is held now.
    virtual bool key_down(int /*vk*/) { return false; }

    virtual std::unique_ptr<AudioStream> open_audio(int rate, int channels) = 0;

    // A file chosen by the user (full path), nothing when cancelled. The core's modal loop keeps
    // running timers meanwhile through `pump`, which the backend calls while it waits.
    virtual std::optional<std::string> choose_file(const FileChooserRequest& request,
                                                   void (*pump)()) = 0;
    // Why choose_file gave nothing because there is no chooser at all (its module, or the
    // library the module needs, is missing); empty when the user cancelled.
    virtual std::string file_chooser_missing() { return {}; }

    // The headless backend answers boxes from a script; the SDL backend returns nothing, so the
    // core shows a real box.
    virtual std::optional<ScriptedBoxAnswer> scripted_box(const std::string& /*text*/,
                                                          const std::string& /*caption*/,
                                                          unsigned /*flags*/) {
        return std::nullopt;
    }
};

// The backend in use; set once by the program or the test harness before anything else.
void set_backend(std::unique_ptr<Backend> backend);
Backend& backend();
bool has_backend();

// Input from the backend to the core (player thread). Coordinates are in screen pixels unless
// named client; the core turns them into messages for the right window.
struct KeyInput {
    int vk = 0;        // win::VK_* or the upper-case letter / digit
    int ch = 0;        // the character it types (0 for none)
    bool ctrl = false, shift = false, alt = false;
};
void input_key(win::HWND hwnd, const KeyInput& key);
enum class MouseKind { move, left_down, left_up, right_down, right_up, middle_down, middle_up,
                       caption_double_click };
void input_mouse(win::HWND hwnd, MouseKind kind, int client_x, int client_y, bool shift,
                 bool ctrl);
void input_close(win::HWND hwnd);                       // the window manager's close
void input_drop(win::HWND hwnd, const std::string& path); // a file dropped on the window
// The wheel turned `notches` (positive away from the user) over a window, at a client point.
void input_wheel(win::HWND hwnd, int client_x, int client_y, int notches);
void input_moved(win::HWND hwnd, int client_screen_x, int client_screen_y);
void input_resized(win::HWND hwnd, int client_width, int client_height);
void input_show_state(win::HWND hwnd, ShowState state);  // minimised / maximised / restored by the WM
void input_activated(win::HWND hwnd);

// The platform start: builds the resource table, registers the built-in drivers.
void start_platform();
// Everything back to a fresh start (tests): windows, timers, queue, MCI devices, objects.
void reset_platform();

}  // namespace plat
