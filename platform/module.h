// The program's own modules (the file chooser, the map's layout): shared objects that bring a
// large library with them, opened on first use so that playing never maps it.
#pragma once

#include <string>

namespace plat {

// Opens `file` from beside the program (a build) or from its library folder ../lib/vornet (an
// installed program); never from a search path, so nothing from outside takes its place. The
// module stays loaded. Null with a one-line reason when it is missing or does not load.
void* open_module(const char* file, std::string& error);

// The module's entry point `name`; null with a reason when it has none.
void* module_entry(void* module, const char* file, const char* name, std::string& error);

}  // namespace plat
