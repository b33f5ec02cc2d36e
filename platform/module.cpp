// Opening the program's own modules from where the program lies.
#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace plat {
namespace {

std::string executable_directory() {
    char buf[PATH_MAX];
    // readlink writes no terminating null, so the string below takes its length from the returned
    // count; a failed or empty read falls back to the current directory.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string p(buf, static_cast<std::size_t>(n));
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

void* open_module(const char* file, std::string& error) {
    const std::string dir = executable_directory();
    for (const std::string& path : {dir + "/" + file, dir + "/../lib/vornet/" + file}) {
        // The first readable candidate decides: when dlopen fails on it, the loader's message is
        // returned and the second path is not tried.
        if (access(path.c_str(), R_OK) != 0) continue;
        // RTLD_NOW resolves the module's symbols here, so an unresolved one fails the opening
        // instead of a later call.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) error = dlerror();
        return module;
    }
    error = std::string(file) + " is not installed beside the program";
    return nullptr;
}

void* module_entry(void* module, const char* file, const char* name, std::string& error) {
    void* entry = dlsym(module, name);
    if (!entry) error = std::string(file) + " has no entry point";
    return entry;
}

}  // namespace plat
