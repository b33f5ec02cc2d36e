// The desktop's file chooser through GTK 3. GtkFileChooserNative goes through the desktop portal
// where there is one (sandboxes, KDE, GNOME) and falls back to GTK's own dialog. The chooser runs
// on the player thread: we turn GTK's loop by hand and call `pump` in between, so the player's
// timers and the video keep running while the user looks for a file.
#include "platform/backends/sdl/file_chooser.h"

#include <cstdio>

#if defined(VORNET_HAVE_GTK3)
#include <gtk/gtk.h>
#if defined(GDK_WINDOWING_X11)
#include <gdk/gdkx.h>
#endif

#include <cctype>
#include <memory>
#endif

namespace plat {

#if defined(VORNET_HAVE_GTK3)
namespace {

constexpr gulong kPumpInterval_us = 5000;

bool gtk_ready(const ChooserHost& host) {
    static const bool ready = [&host] {
        // The player formats and parses numbers in the C locale; GTK must not change it.
        gtk_disable_setlocale();
        if (!gtk_init_check(nullptr, nullptr)) return false;
#if defined(GDK_WINDOWING_X11)
        // GTK's own connection is watched like SDL's: its loss must not end the process inside
        // the toolkit (GTK put its own handler in place while it started).
        GdkDisplay* display = gdk_display_get_default();
        if (display && GDK_IS_X11_DISPLAY(display))
            host.watch_x_display(gdk_x11_display_get_xdisplay(display));
#endif
        return true;
    }();
    return ready;
}

// "*.mpg" matches "CLIP.MPG" too, as names did where these filters come from; "*.*" is every file.
std::string case_free_pattern(const std::string& pattern) {
    if (pattern == "*.*") return "*";
    std::string out;
    for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

GtkFileFilter* make_filter(const std::string& label, const std::string& patterns) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, label.c_str());
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        const std::string one = patterns.substr(start, end - start);
        if (!one.empty()) gtk_file_filter_add_pattern(filter, case_free_pattern(one).c_str());
        start = end + 1;
    }
    return filter;
}

struct ChooserUnref {
    void operator()(GtkFileChooserNative* chooser) const { g_object_unref(chooser); }
};

struct Outcome {
    bool done = false;
    gint response = GTK_RESPONSE_CANCEL;
};

void on_response(GtkNativeDialog*, gint response, gpointer data) {
    auto* outcome = static_cast<Outcome*>(data);
    outcome->response = response;
    outcome->done = true;
}

void drain_gtk_events(const ChooserHost& host) {
    while (!host.x_connection_lost() && gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace
#endif

std::optional<std::string> run_gtk_chooser(const FileChooserRequest& request, void (*pump)(),
                                           const std::function<bool()>& give_up, const ChooserHost& host) {
#if !defined(VORNET_HAVE_GTK3)
    (void)host;
    (void)request;
    (void)pump;
    (void)give_up;
    std::fprintf(stderr, "vornet: no file chooser: this build has no GTK 3\n");
    return std::nullopt;
#else
    if (!gtk_ready(host)) {
        std::fprintf(stderr, "vornet: no file chooser: GTK 3 could not start (no display it can use)\n");
        return std::nullopt;
    }
    std::unique_ptr<GtkFileChooserNative, ChooserUnref> chooser(gtk_file_chooser_native_new(
        request.title.empty() ? "Open" : request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open",
        "_Cancel"));
    GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser.get());
    gtk_file_chooser_set_local_only(as_chooser, TRUE);
    // The first filter added is the one the chooser starts with.
    for (const auto& [label, patterns] : request.filters)
        gtk_file_chooser_add_filter(as_chooser, make_filter(label, patterns));
    if (!request.initial_directory.empty())
        gtk_file_chooser_set_current_folder(as_chooser, request.initial_directory.c_str());

    Outcome outcome;
    const gulong handler = g_signal_connect(chooser.get(), "response", G_CALLBACK(on_response), &outcome);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.get()));
    bool gave_up = false;
    while (!outcome.done) {
        drain_gtk_events(host);
        if (outcome.done) break;
        if (pump) pump();
        if (host.x_connection_lost() || (give_up && give_up())) {
            gave_up = true;
            break;
        }
        g_usleep(kPumpInterval_us);
    }
    if (host.x_connection_lost()) {
        // Every call would go to the dead connection: the chooser is left as it is.
        (void)chooser.release();
        return std::nullopt;
    }
    g_signal_handler_disconnect(chooser.get(), handler);
    if (gave_up) outcome.response = GTK_RESPONSE_CANCEL;

    std::optional<std::string> chosen;
    if (outcome.response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(as_chooser)) {
            chosen = name;
            g_free(name);
        }
    }
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser.get()));
    chooser.reset();
    drain_gtk_events(host);  // lets the chooser's window go away at once
    return chosen;
#endif
}

}  // namespace plat
