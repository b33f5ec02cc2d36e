// The desktop's file chooser (GTK 3, through the desktop portal where there is one).
#pragma once

#include <optional>
#include <string>

#include "platform/backend.h"

namespace plat {

// The chosen file's full path, nothing when cancelled or unavailable. `pump` is called while the
// chooser is open so the player's timers keep running.
std::optional<std::string> choose_file_gtk(const FileChooserRequest& request, void (*pump)());

}  // namespace plat
