// The resource table built into the program (see resources/embed_resources.cmake).
#pragma once

#include <cstddef>

namespace plat {

// Adds one resource; `data` must live as long as the program (static data).
void register_resource(int type, int id, const void* data, std::size_t size);
// Generated: registers every bitmap and icon found in resources/ at build time.
void register_builtin_resources();

}  // namespace plat
