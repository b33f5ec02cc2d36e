// MPRIS 2 on GDBus: org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player at
// /org/mpris/MediaPlayer2, under the name org.mpris.MediaPlayer2.vornet (or, when another
// Vornet has it, org.mpris.MediaPlayer2.vornet.instance<pid>).
//
// The bus runs on a thread of its own with its own main context. Method calls become requests in
// a queue that the player thread empties from its message loop (a loop hook); properties are read
// from the state the player thread last published, and the position is asked of the player
// thread each time.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Our headers before GLib's: its TRUE and FALSE macros would rewrite the platform's constants.
#include "platform/core/modal.h"
#include "platform/desktop/media_keys.h"
#include "platform/host.h"
#include "platform/text_safety.h"
#include "platform/win.h"

#include <gio/gio.h>

namespace plat {
namespace {

constexpr const char* kBusName = "org.mpris.MediaPlayer2.vornet";
// Both interfaces are registered at this one path, and the signals are sent from it too.
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
// Stands in when the player gives no track id: mpris:trackid is an object path, and an empty
// string is not a valid one.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// The player's state is polled at this interval when nothing is queued, so a change made inside
// the player reaches the clients up to about half a second later.
constexpr std::uint32_t kRefreshMs = 500;
// The longest a read of Position holds up the service thread, and with it the other bus calls
// waiting there.
constexpr auto kPositionWait = std::chrono::milliseconds(300);

// GDBus checks incoming calls against this text, so the argument types here must agree with the
// formats method_cb unpacks and the value types get_cb returns. The order of the two interfaces
// matters as well: serve() picks them by index, 0 for the root interface and 1 for the player.
const char kIntrospection[] = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// The closing nullptr is needed here and in kUriSchemes: get_cb passes a length of -1, which makes
// GLib read up to it.
const char* const kMimeTypes[] = {"video/mpeg", "video/x-mpeg", "video/x-vcd-dat", "application/x-cue",
                                  "application/x-cd-image", "application/x-nrg", "application/x-cdrdao-toc",
                                  "application/x-ccd", "application/x-mds", nullptr};
const char* const kUriSchemes[] = {"file", nullptr};

// These deleters let unique_ptr give GLib objects back with the release function each type needs.
// A unique_ptr skips its deleter when it holds null, so none of them checks for it.
struct ObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct ContextUnref {
    void operator()(GMainContext* c) const { g_main_context_unref(c); }
};
struct LoopUnref {
    void operator()(GMainLoop* l) const { g_main_loop_unref(l); }
};
struct NodeUnref {
    void operator()(GDBusNodeInfo* n) const { g_dbus_node_info_unref(n); }
};
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct CharsFree {
    void operator()(gchar* s) const { g_free(s); }
};

// The session bus the desktop runs, found without starting one: the address the session gives,
// else the user's bus socket. Empty when there is none.
std::string session_bus_address() {
    // A variable that is set but empty counts as not set, and the search goes on to the runtime
    // directory.
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) {
        const std::string path = std::string(dir) + "/bus";
        struct stat st {};
        // Only an existing socket is accepted; a missing path or a plain file ends in the empty
        // result, which turns the service off without a connection attempt.
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            // Some characters have a meaning of their own in a D-Bus address, so the path is
            // escaped: /run/user/1000/bus stays as it is and gives unix:path=/run/user/1000/bus,
            // while a space in a path would become %20.
            std::unique_ptr<gchar, CharsFree> escaped(g_dbus_address_escape_value(path.c_str()));
            return std::string("unix:path=") + escaped.get();
        }
    }
    return {};
}

// The words are the ones MPRIS defines for PlaybackStatus, so they must not be translated or
// reworded.
const char* status_text(PlaybackStatus s) {
    switch (s) {
        case PlaybackStatus::playing: return "Playing";
        case PlaybackStatus::paused: return "Paused";
        default: return "Stopped";
    }
}

// Builds the a{sv} dictionary for both get_cb and publish_cb. The track id is present in each
// result; title, length and disc number are left out when empty or zero, so a client sees
// "unknown" and not a length of 0. The result is a floating reference, which the call it is passed
// to takes over.
GVariant* metadata(const MediaState& s) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    const std::string& track = s.track_id.empty() ? std::string(kNoTrack) : s.track_id;
    g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
    if (!s.title.empty()) g_variant_builder_add(&b, "{sv}", "xesam:title", g_variant_new_string(s.title.c_str()));
    if (s.length_us > 0) g_variant_builder_add(&b, "{sv}", "mpris:length", g_variant_new_int64(s.length_us));
    if (s.disc_number > 0) g_variant_builder_add(&b, "{sv}", "xesam:discNumber", g_variant_new_int32(s.disc_number));
    return g_variant_builder_end(&b);
}

// A text from the bus for the trace: one line, nothing a terminal would act on.
std::string one_line(const char* text) { return printable(text ? text : ""); }

}  // namespace

// One object serves both threads: the message loop calls it as a loop hook, and GDBus calls its
// static callbacks with the object as user data. Those hold a plain pointer to it, so it must stay
// at one address and outlive the service thread; ~MediaKeys sees to the order.
struct MediaKeys::Service final : LoopHook {
    explicit Service(MediaPlayer& p) : player(p) {}

    MediaPlayer& player;
    std::unique_ptr<GDBusConnection, ObjectUnref> bus;
    std::unique_ptr<GMainContext, ContextUnref> context;
    std::unique_ptr<GMainLoop, LoopUnref> loop;
    std::unique_ptr<GDBusNodeInfo, NodeUnref> node;
    std::thread thread;

    // Shared by both threads, under the mutex.
    std::mutex mutex;
    // Signalled when position_serial moves on; ask_position waits on it.
    std::condition_variable answered;
    // Filled at the back by post() and emptied from the front by run(), so commands reach the
    // player in the order they came.
    std::deque<MediaRequest> requests;
    std::deque<std::string> traces;  // texts for the trace, written on the player thread
    MediaState state;
    std::int64_t seeked_us = -1;     // a seek the clients have not heard of yet
    bool position_wanted = false;
    // Counts the answers given. A waiter compares it with the number it saw when asking, so it can
    // tell a new answer from an old one even when the position itself is the same.
    std::uint64_t position_serial = 0;
    std::int64_t position_us = 0;

    // The player thread's own.
    std::uint32_t refreshed_ms = 0;
    // True from the start of run() to its end, also while a request has a modal loop running
    // inside it. Only the player thread touches it, so it needs no lock.
    bool in_run = false;

    // The service thread's own.
    MediaState published;
    // Zero means not registered or no name asked for; serve() and own() skip the release of such
    // an id.
    guint root_id = 0, player_id = 0, owner_id = 0;
    bool instance_name_tried = false;

    // ----- the player thread --------------------------------------------------------------------

    std::uint32_t next_due_ms(std::uint32_t now) override {
        if (in_run) return now + kRefreshMs;  // inside a box one of our requests opened: no spinning
        std::lock_guard lock(mutex);
        // Waiting work makes the hook due at once. Otherwise it is due one interval after the last
        // refresh: refreshed at 10000, it is due at 10500.
        if (!requests.empty() || position_wanted || !traces.empty()) return now;
        return refreshed_ms + kRefreshMs;
    }

    // Writes the traces, runs the requests, answers a position question and takes the player's
    // state, in that order, so that position and state already show what the requests did. Each
    // item is taken out under the mutex and handled after its release: the player may take long,
    // and the service thread must be able to queue and read meanwhile.
    void run(std::uint32_t now) override {
        // A request that opens a modal box runs the loop inside it: this run ends when the box does.
        if (in_run) return;
        in_run = true;
        for (;;) {
            std::string text;
            {
                std::lock_guard lock(mutex);
                if (traces.empty()) break;
                text = std::move(traces.front());
                traces.pop_front();
            }
            win::OutputDebugString(text.c_str());
        }
        bool jumped = false;
        for (;;) {
            MediaRequest r;
            {
                std::lock_guard lock(mutex);
                if (requests.empty()) break;
                r = std::move(requests.front());
                requests.pop_front();
            }
            // While a box is up the player takes no input but the box's: a request is dropped
            // as a key would be.
            if (modal_box_up()) continue;
            // This may open a box and return only when it closes. Requests that come in meanwhile
            // stay queued, because the nested run() returns at once, and this loop takes them
            // afterwards. Several jumps in one pass are reported as one.
            if (player.media_request(r)) jumped = true;
        }
        bool wanted;
        {
            std::lock_guard lock(mutex);
            wanted = position_wanted;
        }
        // The position is read for a waiting client or after a jump. If a client asks after wanted
        // was read as false, position_wanted stays set and next_due_ms makes the hook due again at
        // once.
        if (wanted || jumped) {
            const std::int64_t at = player.media_position_us();
            std::lock_guard lock(mutex);
            position_us = at;
            if (jumped) seeked_us = at;
            if (wanted) {
                position_wanted = false;
                // The serial goes up in the same locked section that stores the position, so a
                // waiter that sees the new number also sees the new position.
                ++position_serial;
                answered.notify_all();
            }
        }
        const MediaState now_state = player.media_state();
        bool changed;
        {
            std::lock_guard lock(mutex);
            // A jump counts as a change even when the state is equal, as after a seek within the
            // same track: the Seeked signal is sent by publish_cb, which runs only if it is posted
            // here.
            changed = !(now_state == state) || jumped;
            state = now_state;
        }
        refreshed_ms = now;
        if (changed) on_service_thread(&Service::publish_cb);
        in_run = false;
    }

    // Called on the service thread. The lock is released before the wake-up so that the player
    // thread does not wake only to wait for the mutex.
    void post(MediaRequest r) {
        {
            std::lock_guard lock(mutex);
            requests.push_back(std::move(r));
        }
        wake_player_thread();
    }

    // Traces take the same way as requests, since the service thread leaves the writing of them to
    // run().
    void trace_later(std::string text) {
        {
            std::lock_guard lock(mutex);
            traces.push_back(std::move(text));
        }
        wake_player_thread();
    }

    // Runs fn on the service thread once its loop runs (never on the calling thread).
    void on_service_thread(GSourceFunc fn) {
        // The source is attached to the service's own context; g_idle_add would use the process's
        // default one, which this thread does not run. Attaching is allowed from another thread
        // and wakes the loop. The context keeps its own reference, so ours is dropped right after.
        GSource* s = g_idle_source_new();
        g_source_set_callback(s, fn, this, nullptr);
        g_source_attach(s, context.get());
        g_source_unref(s);
    }

    // ----- the service thread -------------------------------------------------------------------

    std::int64_t ask_position() {
        std::unique_lock lock(mutex);
        // The serial is read in the same locked section that raises the question, so an answer
        // cannot slip in between. With serial 7 here, the wait ends when run() makes it 8, or
        // after kPositionWait. After a timeout the question stays open, and the next full run
        // still refreshes position_us for later readers.
        const std::uint64_t serial = position_serial;
        position_wanted = true;
        lock.unlock();
        wake_player_thread();
        lock.lock();
        // A player busy in a modal box answers with the last position it gave.
        answered.wait_for(lock, kPositionWait, [&] { return position_serial != serial; });
        return position_us;
    }

    MediaState snapshot() {
        std::lock_guard lock(mutex);
        return state;
    }

    // The body of the service thread, from registration to clean-up; it stays in g_main_loop_run
    // until quit_cb runs.
    void serve() {
        // GDBus delivers calls and name events in the context that is the thread's default when
        // the object is registered or the name is asked for. This must come first, or the
        // callbacks would go to the process's default context.
        g_main_context_push_thread_default(context.get());
        static const GDBusInterfaceVTable vtable = {&Service::method_cb, &Service::get_cb, &Service::set_cb, {}};
        root_id = g_dbus_connection_register_object(bus.get(), kObjectPath, node->interfaces[0], &vtable, this,
                                                    nullptr, nullptr);
        player_id = g_dbus_connection_register_object(bus.get(), kObjectPath, node->interfaces[1], &vtable, this,
                                                      nullptr, nullptr);
        // Sets the baseline that publish_cb compares with, so the first signal carries only what
        // changed since. It is set before the name is asked for and before the loop can run a
        // queued publish_cb.
        published = snapshot();
        // The name comes after the objects, so a client that sees the name appear finds both
        // interfaces in place.
        own(kBusName);
        g_main_loop_run(loop.get());
        if (owner_id) g_bus_unown_name(owner_id);
        if (root_id) g_dbus_connection_unregister_object(bus.get(), root_id);
        if (player_id) g_dbus_connection_unregister_object(bus.get(), player_id);
        // Sends what is still in the outgoing queue, such as the release of the name, before the
        // thread ends and the connection is closed.
        g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
        g_main_context_pop_thread_default(context.get());
    }

    void own(const std::string& name) {
        if (owner_id) g_bus_unown_name(owner_id);
        // DO_NOT_QUEUE makes the bus refuse a name that is taken instead of putting us in line for
        // it; the refusal arrives in lost_cb, which then tries the second name.
        owner_id = g_bus_own_name_on_connection(bus.get(), name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                &Service::acquired_cb, &Service::lost_cb, this, nullptr);
    }

    static void acquired_cb(GDBusConnection*, const gchar* name, gpointer self) {
        static_cast<Service*>(self)->trace_later(std::string("MPRIS: ") + name + " on the session bus\n");
    }

    static void lost_cb(GDBusConnection* connection, const gchar* name, gpointer self) {
        auto* s = static_cast<Service*>(self);
        // Another Vornet holds the name: this one takes a name of its own.
        if (connection && !s->instance_name_tried) {
            // Set before the second attempt, so that losing the instance name as well ends in the
            // trace below and not in an endless retry. For process 4321 that name ends in
            // .instance4321. A null connection means the bus connection itself is gone, and no
            // other name would help.
            s->instance_name_tried = true;
            s->own(std::string(kBusName) + ".instance" + std::to_string(getpid()));
            return;
        }
        s->trace_later(std::string("MPRIS: the session bus refused ") + one_line(name) + ", media keys are off\n");
    }

    // Translates a bus call into one MediaRequest. The reply says only that the request was
    // queued: the player runs it later on its own thread, and may drop it while a box is up. Each
    // path must answer the invocation exactly once, which is why the error branches return.
    static void method_cb(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                          GVariant* args, GDBusMethodInvocation* call, gpointer self) {
        auto* s = static_cast<Service*>(self);
        const std::string m = method;
        MediaRequest r;
        if (g_strcmp0(interface, "org.mpris.MediaPlayer2") == 0) {
            if (m == "Raise") r.command = MediaCommand::raise;
            else if (m == "Quit") r.command = MediaCommand::quit;
            else return g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "%s", method);
        } else if (m == "Next") r.command = MediaCommand::next;
        else if (m == "Previous") r.command = MediaCommand::previous;
        else if (m == "Pause") r.command = MediaCommand::pause;
        else if (m == "PlayPause") r.command = MediaCommand::play_pause;
        else if (m == "Stop") r.command = MediaCommand::stop;
        else if (m == "Play") r.command = MediaCommand::play;
        else if (m == "Seek") {
            r.command = MediaCommand::seek;
            g_variant_get(args, "(x)", &r.time_us);
        } else if (m == "SetPosition") {
            r.command = MediaCommand::set_position;
            const gchar* track = nullptr;
            // The & borrows the string from args instead of copying it, so it is copied into the
            // request, which outlives this call.
            g_variant_get(args, "(&ox)", &track, &r.time_us);
            r.track_id = track ? track : "";
        } else if (m == "OpenUri") {
            // Media are opened with the panel's buttons or on the command line only.
            return g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED,
                                                         "Vornet opens media from its panel");
        } else {
            return g_dbus_method_invocation_return_error(call, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "%s", method);
        }
        s->post(std::move(r));
        g_dbus_method_invocation_return_value(call, nullptr);
    }

    // Position is asked of the player thread and may block for up to kPositionWait; the other
    // player properties come from one snapshot and return at once. A null return must come with
    // the error set, as GDBus expects.
    static GVariant* get_cb(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* property,
                            GError** error, gpointer self) {
        auto* s = static_cast<Service*>(self);
        const std::string p = property;
        if (g_strcmp0(interface, "org.mpris.MediaPlayer2") == 0) {
            if (p == "CanQuit" || p == "CanRaise") return g_variant_new_boolean(TRUE);
            if (p == "HasTrackList") return g_variant_new_boolean(FALSE);
            if (p == "Identity") return g_variant_new_string("Vornet");
            if (p == "DesktopEntry") return g_variant_new_string("vornet");
            if (p == "SupportedUriSchemes") return g_variant_new_strv(kUriSchemes, -1);
            if (p == "SupportedMimeTypes") return g_variant_new_strv(kMimeTypes, -1);
        } else {
            if (p == "Position") return g_variant_new_int64(s->ask_position());
            const MediaState st = s->snapshot();
            if (p == "PlaybackStatus") return g_variant_new_string(status_text(st.status));
            // Minimum, maximum and current rate are all 1.0, which tells clients that the speed
            // cannot be changed.
            if (p == "Rate" || p == "MinimumRate" || p == "MaximumRate") return g_variant_new_double(1.0);
            if (p == "Metadata") return metadata(st);
            if (p == "Volume") return g_variant_new_double(st.volume);
            if (p == "CanGoNext") return g_variant_new_boolean(st.can_go_next);
            if (p == "CanGoPrevious") return g_variant_new_boolean(st.can_go_previous);
            if (p == "CanPlay") return g_variant_new_boolean(st.can_play);
            if (p == "CanPause") return g_variant_new_boolean(st.can_pause);
            if (p == "CanSeek") return g_variant_new_boolean(st.can_seek);
            if (p == "CanControl") return g_variant_new_boolean(TRUE);
        }
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "%s", property);
        return nullptr;
    }

    // Returning TRUE for Volume means the request was queued. A later read still gives the old
    // volume until run() has passed it on and stored the player's new state.
    static gboolean set_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                           GVariant* value, GError** error, gpointer self) {
        auto* s = static_cast<Service*>(self);
        if (g_strcmp0(property, "Volume") == 0) {
            MediaRequest r;
            r.command = MediaCommand::set_volume;
            r.volume = g_variant_get_double(value);
            s->post(std::move(r));
            return TRUE;
        }
        if (g_strcmp0(property, "Rate") == 0) return TRUE;  // one rate only: a request for another is ignored
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s", property);
        return FALSE;
    }

    // Tells the clients what changed since they last heard.
    static gboolean publish_cb(gpointer self) {
        auto* s = static_cast<Service*>(self);
        MediaState now;
        std::int64_t seeked;
        {
            std::lock_guard lock(s->mutex);
            now = s->state;
            seeked = s->seeked_us;
            // Taken and cleared under one lock, so one jump is announced once. When two publish_cb
            // calls are queued, the first sends everything and the second finds nothing left to
            // say.
            s->seeked_us = -1;
        }
        // A reference, not a copy: published must keep its old value until the comparisons are
        // done, so it is overwritten only at the end. It needs no lock, as only the service thread
        // uses it.
        const MediaState& was = s->published;
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        bool any = false;
        auto add = [&](const char* name, GVariant* v) {
            g_variant_builder_add(&changed, "{sv}", name, v);
            any = true;
        };
        if (now.status != was.status) add("PlaybackStatus", g_variant_new_string(status_text(now.status)));
        if (now.title != was.title || now.track_id != was.track_id || now.length_us != was.length_us)
            add("Metadata", metadata(now));
        if (now.volume != was.volume) add("Volume", g_variant_new_double(now.volume));
        if (now.can_go_next != was.can_go_next) add("CanGoNext", g_variant_new_boolean(now.can_go_next));
        if (now.can_go_previous != was.can_go_previous) add("CanGoPrevious", g_variant_new_boolean(now.can_go_previous));
        if (now.can_play != was.can_play) add("CanPlay", g_variant_new_boolean(now.can_play));
        if (now.can_pause != was.can_pause) add("CanPause", g_variant_new_boolean(now.can_pause));
        if (now.can_seek != was.can_seek) add("CanSeek", g_variant_new_boolean(now.can_seek));
        // The builder is ended in either case, which frees its own memory; the dictionary then has
        // to be either sent or released.
        GVariant* dict = g_variant_builder_end(&changed);
        if (any) {
            // The @ formats hand over the ready-made values, dict included, and the empty string
            // array says that no property is merely invalidated without its new value.
            g_dbus_connection_emit_signal(s->bus.get(), nullptr, kObjectPath, "org.freedesktop.DBus.Properties",
                                          "PropertiesChanged",
                                          g_variant_new("(s@a{sv}@as)", "org.mpris.MediaPlayer2.Player", dict,
                                                        g_variant_new_strv(nullptr, 0)),
                                          nullptr);
        } else {
            // The unused dictionary is still a floating reference, so it is first made an ordinary
            // one and then released.
            g_variant_unref(g_variant_ref_sink(dict));
        }
        // Zero is a real position, a jump to the start, so -1 stands for no seek. The signal goes
        // out after the property changes, so a client already knows the new track when it hears
        // the position.
        if (seeked >= 0)
            g_dbus_connection_emit_signal(s->bus.get(), nullptr, kObjectPath, "org.mpris.MediaPlayer2.Player", "Seeked",
                                          g_variant_new("(x)", seeked), nullptr);
        s->published = now;
        // Removes the idle source after one run; otherwise the loop would call this again without
        // pause.
        return G_SOURCE_REMOVE;
    }

    static gboolean quit_cb(gpointer self) {
        g_main_loop_quit(static_cast<Service*>(self)->loop.get());
        return G_SOURCE_REMOVE;
    }
};

// Must run on the player thread, because it reads the player's state. The connection is made
// synchronously, so the caller waits for it. On either early return service_ stays null, and the
// destructor and running() rely on that. The player is kept by reference and must outlive this
// object.
MediaKeys::MediaKeys(MediaPlayer& player) {
    const std::string address = session_bus_address();
    if (address.empty()) {
        win::OutputDebugString("MPRIS: no session bus, media keys are off\n");
        return;
    }
    GError* raw_error = nullptr;
    // This makes a connection of our own, not the shared one g_bus_get would give, so the
    // destructor can close it without cutting off other users in the process.
    // MESSAGE_BUS_CONNECTION makes GDBus register with the bus, which owning a name requires.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw_error);
    std::unique_ptr<GError, ErrorFree> error(raw_error);
    if (!bus) {
        const std::string text =
            "MPRIS: no session bus (" + one_line(error ? error->message : "") + "), media keys are off\n";
        win::OutputDebugString(text.c_str());
        return;
    }
    auto s = std::make_unique<Service>(player);
    s->bus.reset(bus);
    s->node.reset(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    s->context.reset(g_main_context_new());
    s->loop.reset(g_main_loop_new(s->context.get(), FALSE));
    // The state is filled in before the hook is added and the thread starts, so it needs no lock
    // here, and the first property read finds real values.
    s->state = player.media_state();
    s->refreshed_ms = now_ms();
    add_loop_hook(s.get());
    Service* raw = s.get();
    // The thread gets the plain pointer because s is moved into service_ next; the move changes
    // the owner and not the object's address.
    s->thread = std::thread([raw] { raw->serve(); });
    service_ = std::move(s);
}

MediaKeys::~MediaKeys() {
    if (!service_) return;
    // The hook goes first, so the message loop no longer calls into the object. A client waiting
    // in ask_position then gets no answer, but its wait is limited, so the join below still ends.
    remove_loop_hook(service_.get());
    // The loop is ended from inside. If it has not started yet, the idle source waits for it,
    // whereas a direct g_main_loop_quit would be lost when g_main_loop_run starts afterwards.
    service_->on_service_thread(&Service::quit_cb);
    service_->thread.join();
    // Closed only after the join, as serve() uses the connection up to its last steps.
    g_dbus_connection_close_sync(service_->bus.get(), nullptr, nullptr);
}

// True once the connection was made, even if the bus later refused both names.
bool MediaKeys::running() const { return service_ != nullptr; }

}  // namespace plat
