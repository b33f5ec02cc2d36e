// The file chooser module's one entry point: GTK is loaded with this module when the chooser
// is first opened, not at start-up (it costs memory and start-up time nobody needs to play).
#include <optional>
#include <string>

#include "platform/backends/sdl/file_chooser.h"

extern "C" __attribute__((visibility("default"))) bool vornet_choose_file(const plat::FileChooserRequest* request,
                                                                          void (*pump)(),
                                                                          const std::function<bool()>* give_up,
                                                                          std::string* chosen,
                                                                          const plat::ChooserConnection* connection) {
    if (connection) plat::set_chooser_connection(*connection);
    std::optional<std::string> r = plat::choose_file_gtk(*request, pump, *give_up);
    if (r) *chosen = *r;
    return r.has_value();
}
