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

#include <csetjmp>
#include <cctype>
#endif

namespace plat {
namespace {

ChooserConnection& connection() {
    static ChooserConnection c;
    return c;
}

[[maybe_unused]] bool connection_lost() { return connection().lost && connection().lost(); }

}  // namespace

void set_chooser_connection(const ChooserConnection& c) { connection() = c; }

#if defined(VORNET_HAVE_GTK3)
namespace {

constexpr gulong kPumpInterval_us = 5000;

// GTK cannot go on inside a call whose X connection broke (it frees what Xlib never filled in):
// the exit handler of its connection jumps back to choose_file_gtk instead, past GTK's frames
// only; nothing of ours with a destructor lives between the two.
sigjmp_buf g_escape_point;
bool g_in_gtk = false;

void escape_from_gtk() {
    if (!g_in_gtk) return;
    g_in_gtk = false;
    siglongjmp(g_escape_point, 1);
}

bool gtk_ready() {
    static const bool ready = [] {
        // The player formats and parses numbers in the C locale; GTK must not change it.
        gtk_disable_setlocale();
        if (!gtk_init_check(nullptr, nullptr)) return false;
#if defined(GDK_WINDOWING_X11)
        // GTK's own connection is watched like SDL's: its loss must not end the process inside
        // the toolkit (GTK put its own handler in place while it started).
        GdkDisplay* display = gdk_display_get_default();
        if (display && GDK_IS_X11_DISPLAY(display))
            if (connection().watch_toolkit_display)
                connection().watch_toolkit_display(gdk_x11_display_get_xdisplay(display), escape_from_gtk);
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

struct Outcome {
    bool done = false;
    gint response = GTK_RESPONSE_CANCEL;
};

void on_response(GtkNativeDialog*, gint response, gpointer data) {
    auto* outcome = static_cast<Outcome*>(data);
    outcome->response = response;
    outcome->done = true;
}

void drain_gtk_events() {
    while (!connection_lost() && gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace
#endif

#if defined(VORNET_HAVE_GTK3)
namespace {

// The chooser's run, with nothing but plain values of ours alive (see escape_from_gtk): the
// chosen name as GTK gives it, or nullptr.
gchar* run_chooser(const FileChooserRequest& request, void (*pump)(), const std::function<bool()>& give_up) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        request.title.empty() ? "Open" : request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open",
        "_Cancel");
    GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_local_only(as_chooser, TRUE);
    // The first filter added is the one the chooser starts with.
    for (const auto& [label, patterns] : request.filters)
        gtk_file_chooser_add_filter(as_chooser, make_filter(label, patterns));
    // Nowhere asked for: the user's videos, never the folder the program runs in (for an
    // installed program its data directory).
    std::string folder = request.initial_directory;
    if (folder.empty() || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
        const gchar* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
        folder = videos && g_file_test(videos, G_FILE_TEST_IS_DIR) ? videos : g_get_home_dir();
    }
    gtk_file_chooser_set_current_folder(as_chooser, folder.c_str());

    Outcome outcome;
    const gulong handler = g_signal_connect(chooser, "response", G_CALLBACK(on_response), &outcome);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    while (!outcome.done) {
        drain_gtk_events();
        if (outcome.done) break;
        if (pump) pump();
        if (connection_lost() || (give_up && give_up())) {
            outcome.response = GTK_RESPONSE_CANCEL;
            break;
        }
        g_usleep(kPumpInterval_us);
    }
    // Every call would go to the dead connection: the chooser is left as it is.
    if (connection_lost()) return nullptr;
    g_signal_handler_disconnect(chooser, handler);
    gchar* name = outcome.response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(as_chooser) : nullptr;
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser));
    g_object_unref(chooser);
    drain_gtk_events();  // lets the chooser's window go away at once
    return name;
}

}  // namespace
#endif

std::optional<std::string> choose_file_gtk(const FileChooserRequest& request, void (*pump)(),
                                           const std::function<bool()>& give_up) {
#if !defined(VORNET_HAVE_GTK3)
    (void)request;
    (void)pump;
    (void)give_up;
    std::fprintf(stderr, "vornet: no file chooser: this build has no GTK 3\n");
    return std::nullopt;
#else
    if (!gtk_ready()) {
        std::fprintf(stderr, "vornet: no file chooser: GTK 3 could not start (no display it can use)\n");
        return std::nullopt;
    }
    if (connection_lost()) return std::nullopt;
    if (sigsetjmp(g_escape_point, 0) != 0) return std::nullopt;  // the connection broke inside GTK
    g_in_gtk = true;
    gchar* name = run_chooser(request, pump, give_up);
    g_in_gtk = false;
    if (!name) return std::nullopt;
    std::string chosen = name;
    g_free(name);
    return chosen;
#endif
}

}  // namespace plat
