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

// What the chooser module uses of the program: the watch over X connections (x11_desktop.h).
// The program's own symbols are not visible to a module, so they are handed over at each call.
struct ChooserHost {
    void (*watch_x_display)(void* xlib_display);
    bool (*x_connection_lost)();
};

// The chooser itself, inside the module (chooser/file_chooser.cpp).
std::optional<std::string> run_gtk_chooser(const FileChooserRequest& request, void (*pump)(),
                                           const std::function<bool()>& give_up, const ChooserHost& host);

}  // namespace plat
