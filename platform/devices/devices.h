// The built-in MCI drivers: the player's MPEG video driver and the CD audio device.
#pragma once

namespace plat {

// Registers the driver files TAVEN32.DRV and TAVEN.DRV with the MCI layer.
void register_mpeg_driver();
// Registers the built-in type "cdaudio".
void register_cdaudio_driver();

}  // namespace plat
