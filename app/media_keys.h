// The player's answers to the desktop's media keys (platform/desktop/media_keys.h): what plays,
// and the commands of the panel's buttons (the command table) for Play, Pause, Stop, Next,
// Previous, Power, the knob and the volume.
#pragma once

#include "platform/desktop/media_keys.h"

plat::MediaPlayer& PlayerMediaControls();
