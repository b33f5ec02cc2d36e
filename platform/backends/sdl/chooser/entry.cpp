// The file chooser module's one entry point: GTK is loaded with this module when the chooser
// is first opened, not at start-up (it costs memory and start-up time nobody needs to play).
#include <optional>
#include <string>

#include "platform/backends/sdl/file_chooser.h"

extern "C" __attribute__((visibility("default"))) bool vornet_choose_file(const plat::FileChooserRequest* request,
                                                                          void (*pump)(),
                                                                          const std::function<bool()>* give_up,
                                                                          const plat::ChooserHost* host,
                                                                          std::string* chosen) {
    std::optional<std::string> r = plat::run_gtk_chooser(*request, pump, *give_up, *host);
    if (r) *chosen = *r;
    return r.has_value();
}
