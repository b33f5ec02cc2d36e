// The player's answers to the desktop's media keys (platform/desktop/media_keys.h): what plays,
// and the panel's own commands for Play, Pause, Stop, Next, Previous, the knob and the volume.
#pragma once

#include "platform/desktop/media_keys.h"

plat::MediaPlayer& PlayerMediaControls();
