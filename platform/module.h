// The program's own modules (the file chooser, the map's layout): shared objects that bring a
// large library with them, opened on first use so that playing never maps it.
#pragma once

#include <string>

namespace plat {

// The folder the running program lies in (its own path, symbolic links resolved).
std::string executable_directory();

// Opens `file` from beside the program (a build) or from its library folder <libdir>/vornet (an
// installed program); never from a search path, so nothing from outside takes its place. The
// module stays loaded. Null with a one-line reason when it is missing or does not load; when the
// module is there but a library it links is not, the reason names `library` and the package
// that brings it (`package`), when given, and the loader's own words follow in `detail`.
void* open_module(const char* file, std::string& error, const char* library = nullptr,
                  const char* package = nullptr, std::string* detail = nullptr);

// The module's entry point `name`; null with a reason when it has none.
void* module_entry(void* module, const char* file, const char* name, std::string& error);

}  // namespace plat
