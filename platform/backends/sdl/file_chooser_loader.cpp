// Opens the file chooser module on first use and calls into it.
#include <cstdio>
#include <string>

#include "platform/backends/sdl/file_chooser.h"
#include "platform/backends/sdl/x11_desktop.h"
#include "platform/i18n.h"
#include "platform/module.h"

namespace plat {

namespace {

using Entry = bool (*)(const FileChooserRequest*, void (*)(), const std::function<bool()>*, std::string*,
                       const ChooserConnection*);

constexpr const char* kModule = "vornet-file-chooser.so";

std::string& load_error() {
    static std::string error;
    return error;
}

Entry load_entry() {
    std::string error;
    // Kept loaded: GTK cannot be unloaded once it ran. Without GTK, Open File does nothing but
    // say so, here, once: the package recommends GTK, it does not require it.
    std::string detail;
    void* module = open_module(kModule, error, "GTK 3", "libgtk-3-0", &detail);
    void* entry = module ? module_entry(module, kModule, "vornet_choose_file", error) : nullptr;
    if (!entry) {
        load_error() = error;  // the box says this much, standard error the loader's words too
        if (!detail.empty()) error += ": " + detail;
        std::fprintf(stderr, "vornet: %s\n", formatted(_("no file chooser: %s"), error.c_str()).c_str());
    }
    return reinterpret_cast<Entry>(entry);
}

}  // namespace

std::string file_chooser_missing_reason() { return load_error(); }

std::optional<std::string> choose_file_gtk(const FileChooserRequest& request, void (*pump)(),
                                           const std::function<bool()>& give_up) {
    // Being a static, this runs the load once per process. A failure is remembered too: later
    // calls find a null entry and return nothing, without another attempt or a second message.
    static const Entry entry = load_entry();
    if (!entry) return std::nullopt;
    std::string chosen;
    // A local is enough here, because the module copies both function pointers into its own static
    // before it opens the chooser.
    ChooserConnection connection;
    connection.lost = x_connection_lost;
    connection.watch_toolkit_display = watch_toolkit_display;
    // The result tells a choice from a cancel; chosen is written only when it is true, so on false
    // it is still empty and is dropped.
    if (!entry(&request, pump, &give_up, &chosen, &connection)) return std::nullopt;
    return chosen;
}

}  // namespace plat
