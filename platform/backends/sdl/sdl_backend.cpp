// The SDL2 backend. A WS_POPUP window is a borderless SDL window, a WS_CAPTION window a decorated
// one that the window manager frames. Each window's framebuffer is copied to its window surface
// (no GL: presenting costs a copy, not a software renderer). On X11 a window's pixels are its own
// shared image instead, put on the screen without waiting for the server (x11_present.h).
//
// When the X server goes away the backend stops calling SDL's video functions at once (they
// would wait on the dead connection forever), says so in one line and ends the message loop with
// 1, so the player's own shutdown saves its settings. SIGTERM and SIGINT end the loop the same
// way, from wherever the player waits.
#include "platform/backends/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/sdl/file_chooser.h"
#include "platform/backends/sdl/gpu_present.h"
#include "platform/backends/sdl/quit_signals.h"
#include "platform/backends/sdl/sdl_audio.h"
#include "platform/backends/sdl/sdl_picture.h"
#include "platform/backends/sdl/window_icon.h"
#include "platform/backends/sdl/x11_desktop.h"
#include "platform/backends/sdl/x11_present.h"
#include "platform/backends/sdl/x11_wait.h"
#include "platform/core/windows_table.h"
#include "platform/desktop_scale.h"
#include "platform/i18n.h"

namespace plat {
namespace {

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct CursorDeleter {
    void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;

struct NativeWindow {
    WindowPtr window;
    std::unique_ptr<GpuPresenter> gpu;  // pictures and pixels through the GPU, where chosen
    std::unique_ptr<X11Image> image;  // on X11: the pixels shown, else SDL's window surface
    bool surface_only = false;        // no image to be had for this window
    WindowView view;
    bool shown = false;
    bool bordered = false;  // what SDL was last told
};

int vk_of(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return win::VK_RETURN;
        case SDLK_ESCAPE: return win::VK_ESCAPE;
        case SDLK_TAB: return win::VK_TAB;
        case SDLK_BACKSPACE: return win::VK_BACK;
        case SDLK_SPACE: return win::VK_SPACE;
        case SDLK_LEFT: return win::VK_LEFT;
        case SDLK_RIGHT: return win::VK_RIGHT;
        case SDLK_UP: return win::VK_UP;
        case SDLK_DOWN: return win::VK_DOWN;
        case SDLK_F4: return win::VK_F4;
        default: return 0;
    }
}

// SDL opens the X input method as its video starts, and the built-in one first reads the
// locale's whole compose table: some 10 ms at every start. Text input here takes plain ASCII,
// which no compose sequence is needed for, so unless the user names a table of their own the
// method is given an empty one for that moment.
class EmptyComposeTable {
public:
    EmptyComposeTable() : set_(std::getenv("XCOMPOSEFILE") == nullptr) {
        if (set_) setenv("XCOMPOSEFILE", "/dev/null", 0);
    }
    ~EmptyComposeTable() {
        if (set_) unsetenv("XCOMPOSEFILE");
    }
    EmptyComposeTable(const EmptyComposeTable&) = delete;
    EmptyComposeTable& operator=(const EmptyComposeTable&) = delete;

private:
    bool set_;
};

// A coordinate of the screen in the skin's pixels (rounded down, also left of the screen).
int to_skin(int v, int scale) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); }

// The rows of an XRGB8888 framebuffer, each pixel made a scale x scale square, converted into a
// window's pixels; `row` holds one widened row. Columns and rows past the window are left out.
void copy_scaled(const Framebuffer& fb, int scale, Uint32 format, std::uint8_t* pixels, int pitch, int width,
                 int height, std::vector<std::uint32_t>& row) {
    const int w = std::min(fb.width * scale, width);
    if (w <= 0) return;
    row.resize(static_cast<std::size_t>(w));
    for (int y = 0; y < fb.height; ++y) {
        const std::uint32_t* src = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (int x = 0; x < w; ++x) row[x] = src[x / scale];
        for (int k = 0; k < scale; ++k) {
            const int out = y * scale + k;
            if (out >= height) return;
            SDL_ConvertPixels(w, 1, SDL_PIXELFORMAT_RGB888, row.data(), w * 4, format,
                              pixels + static_cast<std::ptrdiff_t>(out) * pitch, pitch);
        }
    }
}

// How long the program may take to end once it has been asked to (a signal, a lost display)
// before the signal thread ends it: a player stuck in a call must not keep it alive.
constexpr int kEndingGrace_ms = 3000;
// Without a display there is nothing to wait on but our own wake-ups.
constexpr std::uint32_t kDeadDisplayNap_ms = 100;
// However quiet the X server is, SDL is pumped this often while the player is awake anyway.
constexpr std::uint32_t kQuietPump_ms = 1000;

class SdlBackend final : public Backend {
public:
    bool start(std::string& error) {
        // Before SDL and its threads start: the two signals go to the watching thread only.
        signals_ = std::make_unique<QuitSignals>([this] { wake(); });
        // A write to the X server just after it went away must fail, not end the program:
        // the lost display is noticed and the settings are saved.
        std::signal(SIGPIPE, SIG_IGN);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // The screen saver is kept away only while a picture plays (keep_screen_awake), under
        // the program's own name: SDL would hold it off from the start to the end.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_APP_NAME, "Vornet");
        SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Playing video");
        // Without a display SDL would fall back to an invisible offscreen window: refuse unless a
        // driver was asked for by name.
        const bool driver_asked = std::getenv("SDL_VIDEODRIVER") != nullptr;
        if (!driver_asked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            error = _("no display (DISPLAY and WAYLAND_DISPLAY are not set)");
            return false;
        }
        bool started = false;
        {
            const EmptyComposeTable compose;
            started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        }
        if (!started) {
            error = SDL_GetError();
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver_asked && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
            error = _("no display could be opened");
            SDL_Quit();
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            std::fprintf(stderr, "vornet: %s\n", plat::formatted(_("no sound output: %s"), SDL_GetError()).c_str());
        wake_event_.store(SDL_RegisterEvents(1));
        std::optional<double> dpi;
        if (on_x11()) learn_desktop(dpi);
        scale_ = desktop_scale({std::getenv("VORNET_SCALE"), std::getenv("GDK_SCALE"), dpi});
        // The file chooser's toolkit takes GDK_SCALE; a scale only our own setting asked for is
        // handed on to it (the dots per inch it reads for itself, for its text).
        if (std::getenv("VORNET_SCALE") && !std::getenv("GDK_SCALE") && scale_ > 1)
            setenv("GDK_SCALE", std::to_string(scale_).c_str(), 0);
        choose_presenter();
        SDL_StartTextInput();
        arrow_.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
        wait_.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT));
        hand_.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));
        return true;
    }

    ~SdlBackend() override {
        close_sdl_audio();
        if (display_gone()) {
            // Destroying a window or quitting the video would wait on the dead connection for
            // ever: only the sound is closed.
            abandon_video();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            windows_.clear();
            arrow_.reset();
            wait_.reset();
            hand_.reset();
            SDL_Quit();
        }
        signals_.reset();
    }

    std::uint32_t now_ms() override { return SDL_GetTicks(); }

    void wait_events(std::uint32_t timeout_ms) override {
        if (notice_endings()) return;
        if (display_gone()) {
            nap(std::min(timeout_ms, kDeadDisplayNap_ms));
            return;
        }
        if (x_wait_) {
            wait_on_x11(timeout_ms);
            notice_endings();
            return;
        }
        SDL_Event e;
        const int got = timeout_ms == UINT32_MAX ? SDL_WaitEvent(&e)
                                                 : SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::uint32_t>(timeout_ms, 0x7FFFFFFF)));
        if (got) {
            handle(e);
            while (!display_gone() && SDL_PollEvent(&e)) handle(e);
        }
        notice_endings();
    }

    void wake() override {
        {
            std::lock_guard lock(nap_mutex_);
            woken_ = true;
        }
        nap_cv_.notify_all();
        if (X11Wait* w = x_wait_ptr_.load()) return w->wake();
        // SDL's own wake-up writes to the X connection.
        if (display_gone()) return;
        const Uint32 type = wake_event_.load();
        if (!type) return;
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }

    int scale() override { return scale_; }
    int screen_width() override {
        SDL_DisplayMode m;
        if (!display_gone() && SDL_GetDesktopDisplayMode(0, &m) == 0) screen_w_ = m.w;
        return screen_w_ / scale_;
    }
    int screen_height() override {
        SDL_DisplayMode m;
        if (!display_gone() && SDL_GetDesktopDisplayMode(0, &m) == 0) screen_h_ = m.h;
        return screen_h_ / scale_;
    }
    // The manager's frame, in the skin's pixels (a part of one counts whole).
    FrameMetrics frame_metrics() override {
        const auto up = [this](int v) { return (v + scale_ - 1) / scale_; };
        return {up(metrics_.cx_frame), up(metrics_.cy_frame), up(metrics_.cy_caption), up(metrics_.cy_menu)};
    }

    void window_created(const WindowView& v) override {
        if (display_gone()) return;
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!v.decorated) flags |= SDL_WINDOW_BORDERLESS;
        if (v.style & win::WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        // A window that can be sized shows pictures: where they go through the GPU, it is made
        // for OpenGL (SDL would make it again for its renderer otherwise).
        const bool gpu = gpu_pictures_ && (v.style & win::WS_THICKFRAME);
        if (gpu) flags |= SDL_WINDOW_OPENGL;
        const int w = std::max(1, v.client_on_screen.right - v.client_on_screen.left) * scale_;
        const int h = std::max(1, v.client_on_screen.bottom - v.client_on_screen.top) * scale_;
        SDL_Window* sw = SDL_CreateWindow(v.title.c_str(), v.client_on_screen.left * scale_,
                                          v.client_on_screen.top * scale_, w, h, flags);
        if (!sw) {
            std::fprintf(stderr, "vornet: %s\n",
                         plat::formatted(_("cannot create a window: %s"), SDL_GetError()).c_str());
            return;
        }
        // Every window of the program carries the program's icon, for the task bar and the
        // window switcher.
        if (!icon_tried_) {
            icon_ = load_window_icon();
            icon_tried_ = true;
        }
        if (icon_) SDL_SetWindowIcon(sw, icon_.get());
        // A box belongs to the window it was opened over: the window manager keeps it above that
        // window and places it as it places a dialog of its own.
        if (auto owner = windows_.find(v.owner); v.owner && owner != windows_.end() && owner->second.shown)
            SDL_SetWindowModalFor(sw, owner->second.window.get());
        NativeWindow& n = windows_[v.hwnd];
        n.window.reset(sw);
        if (gpu) n.gpu = GpuPresenter::open(sw);
        n.view = v;
        n.bordered = v.decorated;
        by_id_[SDL_GetWindowID(sw)] = v.hwnd;
        apply(n, v, true);
    }

    void window_changed(const WindowView& v) override {
        if (display_gone()) return;
        auto it = windows_.find(v.hwnd);
        if (it == windows_.end()) return;
        apply(it->second, v, false);
    }

    void window_destroyed(win::HWND h) override {
        auto it = windows_.find(h);
        if (it == windows_.end()) return;
        if (display_gone()) {
            if (it->second.gpu) it->second.gpu->abandon();
            (void)it->second.window.release();
        } else {
            by_id_.erase(SDL_GetWindowID(it->second.window.get()));
        }
        windows_.erase(it);
    }

    void window_raised(win::HWND h) override {
        if (display_gone()) return;
        auto it = windows_.find(h);
        if (it != windows_.end() && it->second.shown) {
            SDL_RaiseWindow(it->second.window.get());
            // Without a window manager nobody else gives the raised window the keyboard.
            SDL_SetWindowInputFocus(it->second.window.get());
        }
    }

    void present(win::HWND h, const Framebuffer& fb) override {
        if (display_gone()) return;
        auto it = windows_.find(h);
        if (it == windows_.end() || !it->second.shown) return;
        SDL_Window* sw = it->second.window.get();
        if (GpuPresenter* gpu = it->second.gpu.get()) return gpu->show(fb);
        if (X11Image* image = image_of(it->second)) {
            PictureTarget t;
            if (begin_image(*image, sw, t)) {
                copy_to(fb, sdl_format_of(t.layout), t.pixels, t.pitch, t.width, t.height);
                image->show();
                return;
            }
            drop_image(it->second);
        }
        SDL_Surface* s = SDL_GetWindowSurface(sw);
        if (!s) return;
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        copy_to(fb, s->format->format, static_cast<std::uint8_t*>(s->pixels), s->pitch, s->w, s->h);
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        SDL_UpdateWindowSurface(sw);
    }

    bool lock_screen_pixels(win::HWND h, PictureTarget& t) override {
        if (display_gone()) return false;
        auto it = windows_.find(h);
        if (it == windows_.end() || !it->second.shown || it->second.gpu) return false;
        SDL_Window* sw = it->second.window.get();
        bool locked = false;
        if (X11Image* image = image_of(it->second)) {
            locked = begin_image(*image, sw, t);
            if (!locked) drop_image(it->second);
        }
        if (!locked && !lock_window_surface(sw, t)) return false;
        // A window the manager made a little larger than asked for (maximised, full screen)
        // shows the picture in the part that is the client area's size times the scale.
        const WindowView& v = it->second.view;
        t.width = std::min(t.width, (v.client_on_screen.right - v.client_on_screen.left) * scale_);
        t.height = std::min(t.height, (v.client_on_screen.bottom - v.client_on_screen.top) * scale_);
        return true;
    }
    void unlock_screen_pixels(win::HWND h, bool show) override {
        if (display_gone()) return;
        auto it = windows_.find(h);
        if (it == windows_.end()) return;
        if (X11Image* image = it->second.image.get()) {
            if (show) image->show();
            return;
        }
        unlock_window_surface(it->second.window.get(), show);
    }
    bool present_yuv(win::HWND h, const YuvPicture& picture, const PictureRect& area) override {
        if (display_gone()) return false;
        auto it = windows_.find(h);
        if (it == windows_.end() || !it->second.shown || !it->second.gpu) return false;
        const WindowView& v = it->second.view;
        return it->second.gpu->show(picture, area, v.client_on_screen.right - v.client_on_screen.left,
                                    v.client_on_screen.bottom - v.client_on_screen.top);
    }
    bool shows_overlays() override { return true; }

    void keep_screen_awake(bool awake, const char* activity) override {
        if (display_gone()) return;
        if (awake) {
            // SDL asks the desktop (the portal in a sandbox, else org.freedesktop.ScreenSaver) with
            // the name the hint holds when it asks; a new name is a new request.
            const bool renamed = !SDL_IsScreenSaverEnabled() && activity_ != activity;
            if (renamed) SDL_EnableScreenSaver();
            activity_ = activity;
            SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, activity);
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
    }

    void set_cursor(CursorKind k) override {
        if (display_gone()) return;
        SDL_Cursor* c = k == CursorKind::wait ? wait_.get() : k == CursorKind::hand ? hand_.get() : arrow_.get();
        if (c) SDL_SetCursor(c);
    }

    win::POINT cursor_pos() override {
        if (display_gone()) return last_cursor_;
        int x = 0, y = 0;
        // Over one of our windows its own mouse state is current; the global one can lag behind
        // (X11 caches it until XInput reports a raw motion, which synthetic input may not send).
        if (SDL_Window* w = SDL_GetMouseFocus()) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(w, &wx, &wy);
            SDL_GetMouseState(&x, &y);
            last_cursor_ = {static_cast<int16_t>(to_skin(wx + x, scale_)), static_cast<int16_t>(to_skin(wy + y, scale_))};
            return last_cursor_;
        }
        SDL_GetGlobalMouseState(&x, &y);
        last_cursor_ = {static_cast<int16_t>(to_skin(x, scale_)), static_cast<int16_t>(to_skin(y, scale_))};
        return last_cursor_;
    }

    void set_capture(win::HWND h) override {
        if (display_gone()) return;
        SDL_CaptureMouse(h ? SDL_TRUE : SDL_FALSE);
    }

    bool key_down(int vk) override {
        const SDL_Keymod m = SDL_GetModState();
        switch (vk) {
            case win::VK_SHIFT: return (m & KMOD_SHIFT) != 0;
            case win::VK_CONTROL: return (m & KMOD_CTRL) != 0;
            case win::VK_MENU: return (m & KMOD_ALT) != 0;
            default: return false;
        }
    }

    std::unique_ptr<AudioStream> open_audio(int rate, int channels) override {
        if (!SDL_WasInit(SDL_INIT_AUDIO)) return nullptr;
        return open_sdl_audio(rate, channels);
    }

    std::optional<std::string> choose_file(const FileChooserRequest& r, void (*pump)()) override {
        if (notice_endings() || ending_) return std::nullopt;
        // The chooser gives up when the program is asked to end or the display goes.
        std::optional<std::string> chosen = choose_file_gtk(r, pump, [this] {
            notice_endings();
            return ending_;
        });
        // The chooser had the keyboard: the Ctrl of the Ctrl+F that opened it was let go there,
        // unseen by SDL. What is held now is asked of the server.
        if (!windows_.empty() && !display_gone()) {
            if (std::optional<unsigned> held = held_modifiers(windows_.begin()->second.window.get())) {
                const unsigned locks = SDL_GetModState() & (KMOD_NUM | KMOD_CAPS | KMOD_MODE);
                SDL_SetModState(static_cast<SDL_Keymod>(locks | *held));
            }
        }
        return chosen;
    }

    std::string file_chooser_missing() override { return file_chooser_missing_reason(); }

private:
    // The first sight of a lost display or of a signal ends the message loop with 1 (a modal
    // loop passes the quit on to the outer one). True when this call asked for the end.
    bool notice_endings() {
        bool now = false;
        if (display_gone() && !display_noticed_) {
            display_noticed_ = true;
            std::fprintf(stderr, "vornet: %s\n", _("the display went away"));
            std::fflush(stderr);
            abandon_video();
            now = true;
        }
        if (signals_ && signals_->requested() && !signal_noticed_) {
            signal_noticed_ = true;
            now = true;
        }
        if (now && !ending_) {
            ending_ = true;
            if (signals_) signals_->ending(kEndingGrace_ms);
            win::PostQuitMessage(1);
        }
        return now;
    }

    bool display_gone() const { return x_connection_lost(); }

    // A framebuffer into a window's pixels, at the scale.
    void copy_to(const Framebuffer& fb, Uint32 format, std::uint8_t* pixels, int pitch, int width, int height) {
        if (scale_ == 1) {
            const int w = std::min(fb.width, width), hgt = std::min(fb.height, height);
            if (w > 0 && hgt > 0)
                SDL_ConvertPixels(w, hgt, SDL_PIXELFORMAT_RGB888, fb.pixels.data(), fb.width * 4, format, pixels, pitch);
            return;
        }
        copy_scaled(fb, scale_, format, pixels, pitch, width, height, scaled_row_);
    }

    // The window's shared image, made on first use; nullptr: SDL's surface shows the window.
    X11Image* image_of(NativeWindow& n) {
        if (!n.image && !n.surface_only) {
            if (x_present_) n.image = x_present_->image_for(n.window.get());
            if (!n.image) n.surface_only = true;
        }
        return n.image.get();
    }
    // An image that failed is given up for good: the window goes SDL's way from now on.
    void drop_image(NativeWindow& n) {
        n.image.reset();
        n.surface_only = true;
    }
    // The image's memory at the size SDL knows the window at, as its surface would be.
    static bool begin_image(X11Image& image, SDL_Window* w, PictureTarget& t) {
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        return image.begin(width, height, t);
    }

    // Where pictures go, once, said in the trace: the GPU, the windows' shared images, or SDL's
    // window surfaces.
    void choose_presenter() {
        std::string what;
        gpu_pictures_ = choose_gpu_pictures(x_present_ && x_present_->server_has("DRI3"), what);
        const std::string line = gpu_pictures_ ? "Pictures: through the GPU (" + what + ")\n"
                                 : x_present_  ? "Pictures: from shared images (" + what + ")\n"
                                               : "Pictures: through the window surface (" + what + ")\n";
        win::OutputDebugString(line.c_str());
    }

    // Forgets every SDL video object without telling the dead server.
    void abandon_video() {
        for (auto& [h, n] : windows_) {
            if (n.gpu) n.gpu->abandon();
            (void)n.window.release();
        }
        (void)arrow_.release();
        (void)wait_.release();
        (void)hand_.release();
    }

    // SDL is asked for events only when its queue holds some or the server has sent some; and
    // now and then regardless, since SDL keeps the screen saver away while it is pumped (while a
    // picture plays).
    void wait_on_x11(std::uint32_t timeout_ms) {
        bool pump = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || x_wait_->wait(timeout_ms);
        const std::uint32_t now = SDL_GetTicks();
        if (!pump && now - last_pump_ms_ < kQuietPump_ms) return;
        last_pump_ms_ = now;
        SDL_PumpEvents();
        SDL_Event e;
        while (!display_gone() && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
    }

    void nap(std::uint32_t ms) {
        std::unique_lock lock(nap_mutex_);
        nap_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
        woken_ = false;
    }

    // The window manager, and the frame it draws, before the player asks for the metrics: a hidden
    // window of the video window's kind is the probe. The same window gives the connection that
    // is watched from then on.
    void learn_desktop(std::optional<double>& dpi) {
        SDL_Window* probe = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!probe) return;
        dpi = xft_dpi(probe);
        watch_x_connection(probe);
        x_wait_ = X11Wait::open(probe);
        x_wait_ptr_.store(x_wait_.get());
        x_present_ = X11Present::open(probe);
        desktop_ = read_desktop(probe);
        SDL_DestroyWindow(probe);
        if (desktop_.frame) take_frame_metrics(*desktop_.frame);
    }

    void take_frame_metrics(const FrameExtents& f) {
        if (metrics_known_ || f.top <= f.bottom || f.left < 0) return;
        metrics_.cx_frame = f.left;
        metrics_.cy_frame = f.bottom;
        // The caption's lower border is the frame's upper one.
        metrics_.cy_caption = f.top - f.bottom + 1;
        metrics_known_ = true;
    }

    // Puts a window's client area at (x, y). SDL takes off the frame it believes in, which it
    // learns only some time after the window is mapped or its frame changes: the frame that the
    // manager reports now is what counts.
    void place(NativeWindow& n, int x, int y) {
        SDL_Window* sw = n.window.get();
        int dx = 0, dy = 0;
        if (desktop_.window_manager && n.bordered) {
            if (const auto real = frame_extents(sw)) {
                int top = 0, left = 0, bottom = 0, right = 0;
                SDL_GetWindowBordersSize(sw, &top, &left, &bottom, &right);
                dx = real->left - left;
                dy = real->top - top;
            }
        }
        SDL_SetWindowPosition(sw, x - dx, y - dy);
    }

    void apply(NativeWindow& n, const WindowView& v, bool fresh) {
        SDL_Window* sw = n.window.get();
        const WindowView old = n.view;
        n.view = v;
        // A manager that knows the full-screen state takes the frame away itself and gives it back
        // afterwards; the window keeps its frame flag meanwhile, so no stale frame misplaces it.
        const bool wm_full_screen = desktop_.window_manager && desktop_.wm_full_screen;
        const bool bordered = (wm_full_screen && v.full_screen) ? n.bordered : v.decorated;
        if (fresh || old.title != v.title) SDL_SetWindowTitle(sw, v.title.c_str());
        if (bordered != n.bordered) {
            SDL_SetWindowBordered(sw, bordered ? SDL_TRUE : SDL_FALSE);
            n.bordered = bordered;
        }
        SDL_SetWindowResizable(sw, (v.style & win::WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
        if (v.show == ShowState::hidden) {
            if (n.shown) SDL_HideWindow(sw);
            n.shown = false;
            return;
        }
        bool first_show = false;
        if (!n.shown) {
            SDL_ShowWindow(sw);
            n.shown = true;
            first_show = true;
            if (v.decorated && !metrics_known_) {
                if (const auto f = frame_extents(sw)) take_frame_metrics(*f);
            }
        }
        // With a window manager, full screen and maximise are the desktop's own: the picture
        // covers the screen, or stays inside the work area. Without one (a bare X server) SDL
        // only sets flags, so the window takes the geometry the core computed: the whole screen
        // for full screen, the screen less frame and caption when maximised.
        const bool managed = desktop_.window_manager;
        const bool was_full = (SDL_GetWindowFlags(sw) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (v.full_screen && wm_full_screen) {
            if (!was_full) SDL_SetWindowFullscreen(sw, SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        if (was_full) SDL_SetWindowFullscreen(sw, 0);
        if (v.show == ShowState::minimized) {
            SDL_MinimizeWindow(sw);
            return;
        }
        const Uint32 flags = SDL_GetWindowFlags(sw);
        if (managed) {
            if (v.show == ShowState::maximized && v.decorated) {
                if (!(flags & SDL_WINDOW_MAXIMIZED)) SDL_MaximizeWindow(sw);
                return;
            }
            if (v.show == ShowState::normal && (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)))
                SDL_RestoreWindow(sw);
        }
        // Geometry: the client area is what SDL places and sizes.
        const int w = std::max(1, v.client_on_screen.right - v.client_on_screen.left) * scale_;
        const int h = std::max(1, v.client_on_screen.bottom - v.client_on_screen.top) * scale_;
        const int x = v.client_on_screen.left * scale_, y = v.client_on_screen.top * scale_;
        int cw = 0, ch = 0, cx = 0, cy = 0;
        SDL_GetWindowSize(sw, &cw, &ch);
        SDL_GetWindowPosition(sw, &cx, &cy);
        if (cw != w || ch != h) SDL_SetWindowSize(sw, w, h);
        // A window the manager has just framed stands where the frame's corner was asked for.
        if (first_show && managed && n.bordered) place(n, x, y);
        else if (cx != x || cy != y) place(n, x, y);
    }

    win::HWND hwnd_of(Uint32 window_id) {
        auto it = by_id_.find(window_id);
        return it == by_id_.end() ? 0 : it->second;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_MOUSEMOTION: {
                int x = to_skin(e.motion.x, scale_), y = to_skin(e.motion.y, scale_);
                if (win::HWND h = mouse_target(e.motion.windowID, x, y))
                    input_mouse(h, MouseKind::move, x, y, key_down(win::VK_SHIFT), key_down(win::VK_CONTROL));
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int x = to_skin(e.button.x, scale_), y = to_skin(e.button.y, scale_);
                win::HWND h = mouse_target(e.button.windowID, x, y);
                if (!h) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                MouseKind k;
                if (e.button.button == SDL_BUTTON_LEFT) k = down ? MouseKind::left_down : MouseKind::left_up;
                else if (e.button.button == SDL_BUTTON_RIGHT) k = down ? MouseKind::right_down : MouseKind::right_up;
                else if (e.button.button == SDL_BUTTON_MIDDLE) k = down ? MouseKind::middle_down : MouseKind::middle_up;
                else break;
                input_mouse(h, k, x, y, key_down(win::VK_SHIFT), key_down(win::VK_CONTROL));
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.y == 0) break;
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                x = to_skin(x, scale_);
                y = to_skin(y, scale_);
                win::HWND h = mouse_target(e.wheel.windowID, x, y);
                if (!h) break;
                const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                input_wheel(h, x, y, notches);
                break;
            }
            case SDL_KEYDOWN: {
                win::HWND h = key_target(e.key.windowID);
                if (!h) break;
                KeyInput k;
                k.vk = vk_of(e.key.keysym.sym);
                k.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
                k.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                k.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                if (k.alt && k.vk == win::VK_F4) {
                    input_close(h);
                    break;
                }
                // Printable keys arrive as text input; Ctrl+letter and the named keys come here.
                const bool named = k.vk == win::VK_RETURN || k.vk == win::VK_ESCAPE || k.vk == win::VK_TAB ||
                                   k.vk == win::VK_BACK || (k.vk >= win::VK_LEFT && k.vk <= win::VK_DOWN);
                if ((k.ctrl && k.vk >= 'A' && k.vk <= 'Z') || named) {
                    k.ch = k.vk >= 'A' && k.vk <= 'Z' ? k.vk + 32 : 0;
                    input_key(h, k);
                }
                break;
            }
            case SDL_DROPFILE: {
                // A file dragged from the desktop onto one of our windows.
                if (e.drop.file == nullptr) break;
                const std::string path = e.drop.file;
                SDL_free(e.drop.file);
                if (win::HWND h = hwnd_of(e.drop.windowID)) input_drop(h, path);
                break;
            }
            case SDL_TEXTINPUT: {
                win::HWND h = key_target(e.text.windowID);
                if (!h || key_down(win::VK_CONTROL)) break;
                for (const char* p = e.text.text; *p; ++p) {
                    const unsigned char c = static_cast<unsigned char>(*p);
                    if (c < 0x20 || c >= 0x80) continue;
                    KeyInput k;
                    k.ch = c;
                    k.vk = (c >= 'a' && c <= 'z') ? c - 32 : c;
                    input_key(h, k);
                }
                break;
            }
            case SDL_WINDOWEVENT: {
                win::HWND h = hwnd_of(e.window.windowID);
                if (!h) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: input_close(h); break;
                    case SDL_WINDOWEVENT_MOVED:
                        moved(h, to_skin(e.window.data1, scale_), to_skin(e.window.data2, scale_));
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        resized(h, e.window.data1 / scale_, e.window.data2 / scale_);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED: input_show_state(h, ShowState::minimized); break;
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        if (!(windows_[h].view.show == ShowState::maximized)) input_show_state(h, ShowState::maximized);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (windows_[h].view.show == ShowState::minimized) input_show_state(h, ShowState::normal);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: input_activated(h); break;
                    case SDL_WINDOWEVENT_EXPOSED: mark_dirty(h); break;
                    default: break;
                }
                break;
            }
            case SDL_QUIT:
                // The session asks us to end (the signals come through QuitSignals).
                win::PostQuitMessage(0);
                break;
            default: break;  // the wake event and the rest only end the wait
        }
    }

    // Mouse events SDL gives no window of ours (the pointer is over another client while a button
    // is held) go to the capturing window, in its client coordinates.
    win::HWND mouse_target(Uint32 window_id, int& x, int& y) {
        if (win::HWND h = hwnd_of(window_id)) return h;
        win::HWND cap = win::GetCapture();
        if (!cap) return 0;
        const win::POINT p = cursor_pos();
        win::POINT c = p;
        win::ScreenToClient(cap, &c);
        x = c.x;
        y = c.y;
        return cap;
    }

    // Keys go to the window that has the keyboard, else to the player's active window.
    win::HWND key_target(Uint32 window_id) {
        if (win::HWND h = hwnd_of(window_id)) return h;
        return win::GetActiveWindow();
    }

    void moved(win::HWND h, int x, int y) {
        const WindowView& v = windows_[h].view;
        if (v.show != ShowState::normal) return;
        if (v.client_on_screen.left == x && v.client_on_screen.top == y) return;
        input_moved(h, x, y);
    }

    void resized(win::HWND h, int w, int hgt) {
        WindowView& v = windows_[h].view;
        if (v.client_on_screen.right - v.client_on_screen.left == w && v.client_on_screen.bottom - v.client_on_screen.top == hgt)
            return;
        // The window has this size now: the core says so again only when it wants another, and
        // pictures are placed in the size the window has.
        v.client_on_screen.right = v.client_on_screen.left + w;
        v.client_on_screen.bottom = v.client_on_screen.top + hgt;
        input_resized(h, w, hgt);
        mark_dirty(h);
    }

    std::unique_ptr<QuitSignals> signals_;
    std::unique_ptr<X11Present> x_present_;  // on X11 with MIT-SHM: the windows' images (outlives them)
    std::map<win::HWND, NativeWindow> windows_;
    std::map<Uint32, win::HWND> by_id_;
    std::atomic<Uint32> wake_event_{0};
    std::unique_ptr<X11Wait> x_wait_;        // on X11: the player thread's own wait
    std::atomic<X11Wait*> x_wait_ptr_{nullptr};  // the same, for wake() from other threads
    std::uint32_t last_pump_ms_ = 0;
    CursorPtr arrow_, wait_, hand_;
    SurfacePtr icon_;
    bool icon_tried_ = false;
    bool gpu_pictures_ = false;  // windows that show pictures get a GPU renderer
    DesktopFacts desktop_;
    FrameMetrics metrics_;
    bool metrics_known_ = false;
    int screen_w_ = 1024, screen_h_ = 768;  // the screen's own pixels
    int scale_ = 1;                          // screen pixels to one of the skin's, each way
    std::string activity_;                   // what the screen is kept awake for
    std::vector<std::uint32_t> scaled_row_;
    win::POINT last_cursor_{};
    // The end of the program, once asked for (player thread).
    bool display_noticed_ = false, signal_noticed_ = false, ending_ = false;
    // Wake-ups while there is no display to wait on.
    std::mutex nap_mutex_;
    std::condition_variable nap_cv_;
    bool woken_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(std::string& error) {
    auto b = std::make_unique<SdlBackend>();
    if (!b->start(error)) return nullptr;
    return b;
}

}  // namespace plat
