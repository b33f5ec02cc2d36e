// A sound stream on an SDL audio device: the device pulls from a queue; what it has taken is the
// audio clock.
#pragma once

#include <memory>

#include "platform/audio_out.h"

namespace plat {

std::unique_ptr<AudioStream> open_sdl_audio(int rate, int channels);
// Closes the device now, also one that lingers after its last stream: before SDL's audio ends.
void close_sdl_audio();

}  // namespace plat
