// Opens the file chooser module on first use and calls into it.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/backends/sdl/file_chooser.h"
#include "platform/backends/sdl/x11_desktop.h"

namespace plat {

namespace {

using Entry = bool (*)(const FileChooserRequest*, void (*)(), const std::function<bool()>*, std::string*,
                       const ChooserConnection*);

constexpr const char* kModule = "vornet-file-chooser.so";

std::string executable_directory() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string p(buf, static_cast<std::size_t>(n));
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

Entry load_entry() {
    // Next to the program (a build), or in its library folder (an installed program); never a
    // search path, so nothing from outside takes its place.
    const std::string dir = executable_directory();
    for (const std::string& path : {dir + "/" + kModule, dir + "/../lib/vornet/" + kModule}) {
        if (access(path.c_str(), R_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "vornet: no file chooser: %s\n", dlerror());
            return nullptr;
        }
        // Kept loaded: GTK cannot be unloaded once it ran.
        if (auto entry = reinterpret_cast<Entry>(dlsym(module, "vornet_choose_file"))) return entry;
        std::fprintf(stderr, "vornet: no file chooser: %s has no entry point\n", path.c_str());
        return nullptr;
    }
    std::fprintf(stderr, "vornet: no file chooser: %s is not installed beside the program\n", kModule);
    return nullptr;
}

}  // namespace

std::optional<std::string> choose_file_gtk(const FileChooserRequest& request, void (*pump)(),
                                           const std::function<bool()>& give_up) {
    static const Entry entry = load_entry();
    if (!entry) return std::nullopt;
    std::string chosen;
    ChooserConnection connection;
    connection.lost = x_connection_lost;
    connection.watch_toolkit_display = watch_toolkit_display;
    if (!entry(&request, pump, &give_up, &chosen, &connection)) return std::nullopt;
    return chosen;
}

}  // namespace plat
