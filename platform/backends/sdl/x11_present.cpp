#include "platform/backends/sdl/x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/backends/sdl/x11_desktop.h"

namespace plat {
namespace {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Whether requests may still be sent: SDL's connection to the same server is watched, and ours
// breaks when the server goes.
bool alive(xcb_connection_t* c) { return !x_connection_lost() && !xcb_connection_has_error(c); }

bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error && !xcb_connection_has_error(c);
}

// Errors the server sends back for a put (a window that has just gone) have no one waiting for
// them: they are dropped, so they do not pile up.
void drop_queued(xcb_connection_t* c) {
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c)) std::free(e);
}

// Whether request `a` was sent before request `b`; sequence numbers wrap.
bool sent_before(unsigned a, unsigned b) { return static_cast<int>(a - b) < 0; }

const xcb_visualtype_t* visual_of(const xcb_setup_t* setup, xcb_visualid_t id) {
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == id) return v.data;
    return nullptr;
}

const xcb_format_t* format_of(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data;
    return nullptr;
}

// The server reads our memory as it lies only when it orders the bytes of a pixel as we do.
bool same_byte_order(const xcb_setup_t* setup) {
    const bool lsb = std::endian::native == std::endian::little;
    return setup->image_byte_order == (lsb ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST);
}

// The window's pixels as one of our layouts, from the masks as SDL reads them (a DirectColor
// visual, as a bare Xvfb has, holds the same values). A 32-bit visual is left to SDL: its fourth
// byte is alpha, which a compositor would take for transparency.
bool layout_of(const xcb_visualtype_t& v, std::uint8_t depth, int bits_per_pixel, PixelLayout& layout) {
    if (v._class != XCB_VISUAL_CLASS_TRUE_COLOR && v._class != XCB_VISUAL_CLASS_DIRECT_COLOR) return false;
    if (depth == 24 && bits_per_pixel == 32 && v.green_mask == 0x00FF00) {
        if (v.red_mask == 0xFF0000 && v.blue_mask == 0x0000FF) layout = PixelLayout::xrgb8888;
        else if (v.red_mask == 0x0000FF && v.blue_mask == 0xFF0000) layout = PixelLayout::xbgr8888;
        else return false;
        return true;
    }
    if (depth == 16 && bits_per_pixel == 16 && v.red_mask == 0xF800 && v.green_mask == 0x07E0 &&
        v.blue_mask == 0x001F) {
        layout = PixelLayout::rgb565;
        return true;
    }
    return false;
}

std::uint32_t x_window_of(SDL_Window* window, Display** display = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    if (display) *display = info.info.x11.display;
    return static_cast<std::uint32_t>(info.info.x11.window);
}

}  // namespace

// Shared memory the server has attached as well. The segment is marked for removal as soon as
// the server holds it, so it goes with the last of the two, however the program ends.
struct X11Image::Segment {
    xcb_connection_t* connection = nullptr;
    std::uint8_t* data = nullptr;
    xcb_shm_seg_t id = 0;

    static std::unique_ptr<Segment> make(xcb_connection_t* c, std::size_t bytes) {
        const int shm = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shm < 0) return nullptr;
        void* at = shmat(shm, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            shmctl(shm, IPC_RMID, nullptr);
            return nullptr;
        }
        auto s = std::make_unique<Segment>();
        s->data = static_cast<std::uint8_t*>(at);
        const xcb_shm_seg_t id = xcb_generate_id(c);
        // A server on another machine, or one that may not see our memory, refuses here.
        const bool attached = checked(c, xcb_shm_attach_checked(c, id, static_cast<std::uint32_t>(shm), 0));
        shmctl(shm, IPC_RMID, nullptr);
        if (!attached) return nullptr;
        s->connection = c;
        s->id = id;
        return s;
    }

    ~Segment() {
        if (connection && alive(connection)) {
            // Sent behind any put from it: the server reads the picture before letting go.
            xcb_shm_detach(connection, id);
            xcb_flush(connection);
        }
        if (data) shmdt(data);
    }
};

std::unique_ptr<X11Present> X11Present::open(SDL_Window* window) {
    Display* d = nullptr;
    if (!x_window_of(window, &d) || !d || x_connection_lost()) return nullptr;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(DisplayString(d), &screen);
    std::unique_ptr<X11Present> p(new X11Present(c));
    if (xcb_connection_has_error(c) || !same_byte_order(xcb_get_setup(c))) return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present) return nullptr;
    Reply<xcb_shm_query_version_reply_t> version(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    if (!version) return nullptr;
    // Whether the server can see our memory at all, once.
    if (!X11Image::Segment::make(c, 4096)) return nullptr;
    return p;
}

X11Present::~X11Present() {
    // Closing sends nothing: a dead server is not waited on.
    xcb_disconnect(connection_);
}

bool X11Present::server_has(const char* extension) {
    if (!alive(connection_)) return false;
    const auto length = static_cast<std::uint16_t>(std::strlen(extension));
    Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(connection_, xcb_query_extension(connection_, length, extension), nullptr));
    return reply && reply->present;
}

std::unique_ptr<X11Image> X11Present::image_for(SDL_Window* window) {
    xcb_connection_t* c = connection_;
    const std::uint32_t w = x_window_of(window);
    if (!w || !alive(c)) return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(c);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!attributes || !geometry) return nullptr;
    const xcb_visualtype_t* visual = visual_of(setup, attributes->visual);
    const xcb_format_t* format = format_of(setup, geometry->depth);
    if (!visual || !format || format->scanline_pad % 8 != 0) return nullptr;
    PixelLayout layout{};
    if (!layout_of(*visual, geometry->depth, format->bits_per_pixel, layout)) return nullptr;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t no_exposures = 0;
    if (!checked(c, xcb_create_gc_checked(c, gc, w, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures))) return nullptr;
    return std::unique_ptr<X11Image>(
        new X11Image(c, w, gc, geometry->depth, format->bits_per_pixel, format->scanline_pad, layout));
}

X11Image::X11Image(xcb_connection_t* c, std::uint32_t window, std::uint32_t gc, std::uint8_t depth,
                   int bits_per_pixel, int scanline_pad, PixelLayout layout)
    : connection_(c),
      window_(window),
      gc_(gc),
      depth_(depth),
      bits_per_pixel_(bits_per_pixel),
      scanline_pad_(scanline_pad),
      layout_(layout) {}

X11Image::~X11Image() {
    for (Slot& s : slots_) s.segment.reset();
    if (!alive(connection_)) return;
    for (unsigned fence : fences_) xcb_discard_reply(connection_, fence);
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
    drop_queued(connection_);
}

bool X11Image::usable() const { return alive(connection_); }

void X11Image::send_fence() {
    fences_.push_back(xcb_get_input_focus(connection_).sequence);
    puts_since_fence_ = 0;
}

void X11Image::settle(Slot& slot) {
    if (!slot.put_unread) return;
    // Fences sent before the slot's put say nothing of it; a later one says it of all before.
    while (!fences_.empty() && sent_before(fences_.front(), slot.put)) {
        xcb_discard_reply(connection_, fences_.front());
        fences_.pop_front();
    }
    if (fences_.empty()) {
        // Only when a picture is taken again before its turn: nothing is behind its put yet.
        send_fence();
        xcb_flush(connection_);
    }
    const unsigned fence = fences_.front();
    fences_.pop_front();
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(connection_, fence, &reply, &error)) reply = xcb_wait_for_reply(connection_, fence, &error);
    std::free(reply);
    std::free(error);
    for (Slot& s : slots_)
        if (s.put_unread && sent_before(s.put, fence)) s.put_unread = false;
    drop_queued(connection_);
}

bool X11Image::reshape(Slot& slot, int width, int height) {
    slot.segment.reset();
    slot.width = slot.height = slot.pitch = slot.row_pixels = 0;
    // Rows start on 64 bytes, as the picture converter likes them.
    const int pixels_per_64 = 512 / bits_per_pixel_;
    const int row_pixels = (width + pixels_per_64 - 1) / pixels_per_64 * pixels_per_64;
    const int pad = scanline_pad_;
    const int pitch = (row_pixels * bits_per_pixel_ + pad - 1) / pad * pad / 8;
    slot.segment = Segment::make(connection_, static_cast<std::size_t>(pitch) * height);
    if (!slot.segment) return false;
    slot.width = width;
    slot.height = height;
    slot.row_pixels = row_pixels;
    slot.pitch = pitch;
    return true;
}

bool X11Image::begin(int width, int height, PictureTarget& target) {
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF || !usable()) return false;
    current_ = (current_ + 1) % kSlots;
    Slot& slot = slots_[current_];
    settle(slot);
    if ((!slot.segment || width != slot.width || height != slot.height) && !reshape(slot, width, height)) return false;
    target.pixels = slot.segment->data;
    target.pitch = slot.pitch;
    target.width = slot.width;
    target.height = slot.height;
    target.layout = layout_;
    return true;
}

void X11Image::show() {
    if (current_ < 0 || !usable()) return;
    Slot& slot = slots_[current_];
    if (!slot.segment) return;
    slot.put = xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(slot.row_pixels),
                                 static_cast<std::uint16_t>(slot.height), 0, 0, static_cast<std::uint16_t>(slot.width),
                                 static_cast<std::uint16_t>(slot.height), 0, 0, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                                 slot.segment->id, 0)
                   .sequence;
    slot.put_unread = true;
    // Behind every kSlots-th put: each slot's put then has a fence behind it before its next turn.
    if (++puts_since_fence_ == kSlots) send_fence();
    xcb_flush(connection_);
}

}  // namespace plat
