// The desktop's file chooser (GTK 3, through the desktop portal where there is one).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace plat {

// The chosen file's full path, nothing when cancelled or unavailable. `pump` is called while the
// chooser is open so the player's timers keep running; when `give_up` says so the chooser goes
// away as if cancelled (the program is ending). After a lost display nothing more is asked of
// the toolkit, whose connection is dead too.
std::optional<std::string> choose_file_gtk(const FileChooserRequest& request, void (*pump)(),
                                           const std::function<bool()>& give_up);

// In the program: why the chooser module could not be loaded, empty when it was (or was not
// asked for yet).
std::string file_chooser_missing_reason();

// The watch on the X connection lives in the program (x11_desktop.h); the chooser module is
// handed it with every call, since a module does not see the program's own functions.
struct ChooserConnection {
    bool (*lost)() = nullptr;
    void (*watch_toolkit_display)(void* xlib_display, void (*escape)()) = nullptr;
};
// In the module: the watch to use from now on.
void set_chooser_connection(const ChooserConnection& connection);

}  // namespace plat
