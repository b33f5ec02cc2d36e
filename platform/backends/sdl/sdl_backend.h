// The SDL2 backend: real windows, input, sound and clock for the program.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace plat {

// Starts SDL's video, events and audio; nullptr with `error` set when no display can be opened.
std::unique_ptr<Backend> make_sdl_backend(std::string& error);

}  // namespace plat
