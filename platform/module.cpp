// Opening the program's own modules from where the program lies.
#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "platform/i18n.h"

// Where an installed program's modules lie, seen from its bin folder (the build says).
#ifndef VORNET_MODULEDIR_FROM_BINDIR
#define VORNET_MODULEDIR_FROM_BINDIR "../lib/vornet"
#endif

namespace plat {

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

void* open_module(const char* file, std::string& error, const char* library, const char* package,
                  std::string* detail) {
    const std::string dir = executable_directory();
    for (const std::string& path : {dir + "/" + file, dir + "/" VORNET_MODULEDIR_FROM_BINDIR "/" + file}) {
        if (access(path.c_str(), R_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) return module;
        const std::string why = dlerror();
        // The module is there; a reason that names another file than the module is a library it
        // links that does not load: say what to install. (The loader's words follow the locale.)
        if (library && package && why.rfind(path, 0) != 0) {
            error = formatted(_("%s is not installed (install the package %s)"), library, package);
            if (detail) *detail = why;
            else error += ": " + why;
        } else {
            error = why;
        }
        return nullptr;
    }
    error = formatted(_("%s is not installed beside the program"), file);
    return nullptr;
}

void* module_entry(void* module, const char* file, const char* name, std::string& error) {
    void* entry = dlsym(module, name);
    if (!entry) error = formatted(_("%s has no entry point"), file);
    return entry;
}

}  // namespace plat
