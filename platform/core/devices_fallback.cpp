// Until the driver files are linked in, the MCI layer starts without built-in drivers.
#include "platform/devices/devices.h"

namespace plat {
[[gnu::weak]] void register_mpeg_driver() {}
[[gnu::weak]] void register_cdaudio_driver() {}
}  // namespace plat
