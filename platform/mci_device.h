// What an MCI device is to the platform's MCI layer, and how drivers are made known to it.
//
// The layer tokenises each command string, resolves "open TYPE alias NAME" (a key of section
// [MCI] of system.ini whose value names a driver file that must exist, or a built-in type such as
// "cdaudio"), and hands every later command for that alias to the device it opened.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win.h"

namespace plat {

struct MciCommand {
    std::string verb;               // "play", "status", ... (lower case)
    std::vector<std::string> args;  // the tokens after the alias, quotes removed, "notify"/"wait" taken out
    bool notify = false;
    bool wait = false;
    win::HWND callback = 0;  // window that receives MM_MCINOTIFY when notify is set
    std::string text;        // the whole command as sent
};

class MciDevice {
public:
    virtual ~MciDevice() = default;
    // Runs one command. Returns 0 or an MCIERR_* code; a text reply goes to `reply`.
    // "close" is sent to the device before it is destroyed.
    virtual win::MCIERROR command(const MciCommand& cmd, std::string& reply) = 0;
    // The error texts of this device's own codes (empty: the layer's generic texts apply).
    virtual std::string error_text(win::MCIERROR /*code*/) const { return {}; }
};

struct MciOpenRequest {
    std::string type;          // the device type or key as given ("DUZIRadade", "cdaudio")
    std::string driver_path;   // native path of the driver file ("" for a built-in type)
    std::string driver_args;   // the rest of the [MCI] value after the file ("CDI/VCD")
    std::vector<std::string> open_args;  // further tokens of the open command
    win::HWND callback = 0;
    int device_id = 0;         // sent as lParam of MM_MCINOTIFY
};

// Makes a device; nullptr with `error` set when it cannot be opened.
using MciDriverFactory =
    std::function<std::unique_ptr<MciDevice>(const MciOpenRequest&, win::MCIERROR& error)>;

// A driver file whose base name (compared without case) is `file_name`, e.g. "TAVEN32.DRV".
void register_mci_driver_file(const std::string& file_name, MciDriverFactory factory);
// A type opened without an [MCI] key, e.g. "cdaudio".
void register_mci_builtin_type(const std::string& type, MciDriverFactory factory);
// Replaces every factory for tests (the scripted device); empty restores the real ones.
void set_mci_factory_override(MciDriverFactory factory);

// Posts MM_MCINOTIFY; safe from any thread.
void post_mci_notify(win::HWND callback, win::WPARAM code, int device_id);

// Closes every open alias (at exit and between tests).
void close_all_mci_devices();

}  // namespace plat
