// The platform's start and its reset between tests.
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/core/gdi_objects.h"
#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"
#include "platform/devices/devices.h"
#include "platform/dialog.h"
#include "platform/mci_device.h"
#include "platform/overlay.h"
#include "platform/resources.h"

namespace plat {

// The reset functions declared here live in other source files of the platform.
void reset_input();
void reset_kernel();
void reset_mci();
void reset_profiles();

namespace {
std::unique_ptr<Backend>& backend_slot() {
    static std::unique_ptr<Backend> b;
    return b;
}
}  // namespace

void set_backend(std::unique_ptr<Backend> b) { backend_slot() = std::move(b); }

Backend& backend() {
    // A missing backend ends the program, so code that may run without one asks has_backend()
    // first.
    if (!backend_slot()) {
        std::fprintf(stderr, "vornet: internal error: no platform backend\n");
        std::abort();
    }
    return *backend_slot();
}

bool has_backend() { return static_cast<bool>(backend_slot()); }

void start_platform() {
    // The flag outlives reset_platform(), so the built-in resources, dialogs and drivers are
    // registered at most once per process.
    static bool started = false;
    if (started) return;
    started = true;
    register_builtin_resources();
    register_builtin_dialogs();
    register_mpeg_driver();
    register_cdaudio_driver();
}

void reset_platform() {
    // The backend slot is left alone, because reset_windows() still tells the backend about each
    // window it drops.
    reset_mci();
    reset_windows();
    reset_messages();
    reset_gdi();
    reset_input();
    reset_modal();
    reset_profiles();
    reset_kernel();
    set_overlay_provider(nullptr);
}

}  // namespace plat
