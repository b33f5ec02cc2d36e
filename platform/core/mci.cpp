// The MCI layer: mciSendString resolves "open TYPE alias NAME" through section [MCI] of
// system.ini or a built-in type, then routes every command by its alias to the device.
#include <sys/stat.h>
#include <strings.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/mci_tokens.h"
#include "platform/core/messages.h"
#include "platform/mci_device.h"
#include "platform/mci_testing.h"
#include "platform/text.h"

namespace plat {
namespace {

// Runs MCI command strings against devices kept in a table by lower-case alias. mciSendString
// splits the text into tokens; an open command finds a factory, builds the device and enters it
// under its alias, while other verbs look the alias up and pass their arguments to the device.
// Reply and error code go back to the caller, and a driver's own wording for an error is kept for
// mciGetErrorString. Driver files and built-in types must be registered before an open can find
// them. All of this state sits in one Layer, so a command sent from inside another sees and
// changes the same tables.
struct OpenDevice {
    // Shared with a command that runs: a box inside a command runs the message loop, and what it
    // dispatches may close this very device; it then lives on until its command returns.
    std::shared_ptr<MciDevice> device;
    // Tells this opening apart from a later device under the same alias, and is the number that
    // notifications carry.
    int id = 0;
};

// Holds both what was registered and what is open. reset_mci closes the devices and clears the
// override, the texts and the id counter, but keeps the registered drivers and types and the
// interceptor.
struct Layer {
    std::map<std::string, MciDriverFactory> driver_files;  // lower-case base name
    std::map<std::string, MciDriverFactory> builtin_types;  // lower-case type
    MciDriverFactory override_factory;
    MciInterceptor interceptor;
    std::map<std::string, OpenDevice> aliases;  // lower-case alias
    // Keyed by code alone: when two drivers word the same code differently, the later report
    // replaces the earlier one.
    std::map<win::MCIERROR, std::string> texts;  // drivers' own texts, as last reported
    int next_id = 1;
};

Layer& layer() {
    static Layer l;
    return l;
}

// Returns nullptr for a code it has no text for, which lets mciGetErrorString report failure.
const char* generic_text(win::MCIERROR e) {
    using namespace win;
    switch (e) {
        case MCIERR_INVALID_DEVICE_ID: return "Invalid device ID. Use the ID given to the device when it was opened.";
        case MCIERR_UNRECOGNIZED_KEYWORD: return "The driver cannot recognize the specified command parameter.";
        case MCIERR_UNRECOGNIZED_COMMAND: return "The driver cannot recognize the specified command (unknown command).";
        case MCIERR_HARDWARE: return "There is a problem with the media device. Make sure it is working correctly.";
        case MCIERR_INVALID_DEVICE_NAME: return "The specified device is not open or is not recognized.";
        case MCIERR_OUT_OF_MEMORY: return "There is not enough memory available for this task.";
        case MCIERR_DEVICE_OPEN: return "The device name is already being used as an alias by this application.";
        case MCIERR_CANNOT_LOAD_DRIVER: return "The specified device driver cannot be loaded: its file is missing or is not a driver.";
        case MCIERR_MISSING_COMMAND_STRING: return "No command was specified.";
        case MCIERR_PARAM_OVERFLOW: return "The output string was too large to fit in the return buffer.";
        case MCIERR_MISSING_STRING_ARGUMENT: return "The specified command requires a character-string parameter.";
        case MCIERR_BAD_INTEGER: return "The specified integer is invalid for this command.";
        case MCIERR_PARSER_INTERNAL: return "The command could not be parsed.";
        case MCIERR_DRIVER_INTERNAL: return "The device driver reported an internal error.";
        case MCIERR_MISSING_PARAMETER: return "The specified command requires a parameter.";
        case MCIERR_UNSUPPORTED_FUNCTION: return "The device cannot carry out this command.";
        case MCIERR_FILE_NOT_FOUND: return "The file cannot be opened: it was not found.";
        case MCIERR_DEVICE_NOT_READY: return "The device is not ready.";
        case MCIERR_INTERNAL: return "A problem occurred in initializing the media device.";
        case MCIERR_DRIVER: return "The device driver reported an error.";
        case MCIERR_CANNOT_USE_ALL: return "The device name \"all\" is not allowed for this command.";
        case MCIERR_OUTOFRANGE: return "The specified parameter is out of range for this command.";
        case MCIERR_FLAGS_NOT_COMPATIBLE: return "The specified parameters cannot be used together.";
        case MCIERR_FILE_NOT_SAVED: return "The file could not be saved.";
        case MCIERR_DEVICE_TYPE_REQUIRED: return "The specified device cannot be found on this system.";
        case MCIERR_DEVICE_LOCKED: return "The device is in use. Wait and try again.";
        case MCIERR_DUPLICATE_ALIAS: return "The specified alias is already being used in this application.";
        case MCIERR_BAD_CONSTANT: return "The specified parameter value is not valid for this command.";
        case MCIERR_MISSING_DEVICE_NAME: return "No device name was given.";
        case MCIERR_BAD_TIME_FORMAT: return "The specified time format is invalid.";
        case MCIERR_NO_CLOSING_QUOTE: return "A closing double quotation mark is missing from the parameter value.";
        case MCIERR_INVALID_FILE: return "The file cannot be played on this device: it is not a valid file.";
        case MCIERR_FILE_READ: return "A problem occurred while reading the file.";
        case MCIERR_FILE_WRITE: return "A problem occurred while writing the file.";
        case MCIERR_NOT_MPEG_STREAM: return "The file is not an MPEG stream.";
        case MCIERR_NO_DISC: return "There is no Video CD in the drive.";
        default: return nullptr;
    }
}

// Cuts text that is too long without reporting it, and ends it with a null: "stopped" with length
// 4 becomes "sto". A null buffer or zero length writes nothing.
void copy_reply(const std::string& text, char* reply, win::UINT length) {
    if (!reply || length == 0) return;
    std::size_t n = std::min<std::size_t>(text.size(), length - 1u);
    std::memcpy(reply, text.data(), n);
    reply[n] = 0;
}

bool is_regular_file(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file passes, while a folder or a device
    // node does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string base_name(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Finds the factory for a device type; fills the request's driver fields.
win::MCIERROR resolve(const std::string& type, MciOpenRequest& req, MciDriverFactory& factory) {
    auto& l = layer();
    // The override answers for every type, even unknown ones, and leaves the driver fields of the
    // request unfilled.
    if (l.override_factory) {
        factory = l.override_factory;
        return 0;
    }
    // Built-in types are tried before system.ini, so an entry there cannot replace one.
    if (auto it = l.builtin_types.find(lower(type)); it != l.builtin_types.end()) {
        factory = it->second;
        return 0;
    }
    // Room for a driver in a folder as deep as Linux allows.
    std::vector<char> value(2 * PATH_MAX + 64, 0);
    win::GetPrivateProfileString("MCI", type.c_str(), "", value.data(), static_cast<int>(value.size()), "system.ini");
    std::vector<std::string> words;
    // A blank value and one with an unclosed quote give the same error as a type that nobody
    // knows.
    if (!mci_tokenize(value.data(), words) || words.empty()) return win::MCIERR_INVALID_DEVICE_NAME;
    // A driver value written by a DOS-minded writer may use backslashes.
    std::string path = words[0];
    // This has to come before base_name, which splits at forward slashes only.
    for (auto& c : path)
        if (c == '\\') c = '/';
    // The words after the path are joined again by single spaces: a value of "/d/x.drv a b" gives
    // driver_args "a b".
    for (std::size_t i = 1; i < words.size(); ++i) req.driver_args += (i > 1 ? " " : "") + words[i];
    // The file only has to exist; nothing is loaded from it. The code that runs is the factory
    // registered under its base name, so both the file and the registration are needed.
    if (!is_regular_file(path)) return win::MCIERR_CANNOT_LOAD_DRIVER;
    auto it = l.driver_files.find(lower(base_name(path)));
    if (it == l.driver_files.end()) return win::MCIERR_CANNOT_LOAD_DRIVER;
    req.driver_path = path;
    factory = it->second;
    return 0;
}

// Expects the verb at index 0 and the type at index 1, with notify and wait already taken out. The
// device enters the table only after its factory succeeds, so a failed open leaves the alias free.
win::MCIERROR open_device(const std::vector<std::string>& tokens, bool notify, win::HWND callback) {
    auto& l = layer();
    if (tokens.size() < 2) return win::MCIERR_MISSING_DEVICE_NAME;
    MciOpenRequest req;
    req.type = tokens[1];
    req.callback = callback;
    std::string alias = tokens[1];
    // Without an alias the type itself serves as one. "open video alias clip style child" gives
    // the alias "clip" and the open_args "style" and "child"; a final "alias" with no name after
    // it stays among the arguments.
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        if (lower(tokens[i]) == "alias" && i + 1 < tokens.size()) {
            alias = tokens[++i];
        } else {
            req.open_args.push_back(tokens[i]);
        }
    }
    // Checked before the factory runs, so a taken alias does not build a second device.
    if (l.aliases.count(lower(alias))) return win::MCIERR_DUPLICATE_ALIAS;
    MciDriverFactory factory;
    if (win::MCIERROR e = resolve(req.type, req, factory)) return e;
    // The number is used up even when the factory fails, so ids may have gaps but do not repeat
    // before a reset.
    req.device_id = l.next_id++;
    win::MCIERROR error = 0;
    std::unique_ptr<MciDevice> device = factory(req, error);
    // A factory may return no device and set no error; the caller must still get a nonzero code,
    // since 0 means success.
    if (!device) return error ? error : win::MCIERR_CANNOT_LOAD_DRIVER;
    l.aliases[lower(alias)] = OpenDevice{std::move(device), req.device_id};
    if (notify && callback) post_mci_notify(callback, win::MCI_NOTIFY_SUCCESSFUL, req.device_id);
    return 0;
}

}  // namespace

// The name must be a base name without folders, as resolve looks it up that way. Case does not
// matter, and registering a name again replaces its factory.
void register_mci_driver_file(const std::string& file_name, MciDriverFactory factory) {
    layer().driver_files[lower(file_name)] = std::move(factory);
}
void register_mci_builtin_type(const std::string& type, MciDriverFactory factory) {
    layer().builtin_types[lower(type)] = std::move(factory);
}
void set_mci_factory_override(MciDriverFactory factory) { layer().override_factory = std::move(factory); }
void set_mci_interceptor(MciInterceptor interceptor) { layer().interceptor = std::move(interceptor); }
void set_mci_error_text(win::MCIERROR code, const std::string& text) { layer().texts[code] = text; }

// The device id travels as the message's last parameter, so a window can tell which device
// reported. A null callback is ignored.
void post_mci_notify(win::HWND callback, win::WPARAM code, int device_id) {
    if (callback) post_message(callback, win::MM_MCINOTIFY, code, device_id);
}

void close_all_mci_devices() {
    auto& l = layer();
    // Devices are closed one by one; a device's close may post notifications, not reenter.
    while (!l.aliases.empty()) {
        auto it = l.aliases.begin();
        OpenDevice dev = std::move(it->second);
        // The entry goes before the close command runs, so the loop ends even if a device fails to
        // close. The local dev keeps the device alive through that command.
        l.aliases.erase(it);
        MciCommand close;
        close.verb = "close";
        close.text = "close";
        std::string ignored;
        dev.device->command(close, ignored);
    }
}

// Devices are closed first, while their ids still count; starting again at 1 with one still open
// could give two devices the same id.
void reset_mci() {
    close_all_mci_devices();
    auto& l = layer();
    // The interceptor belongs to whoever installed it (a test's scripted device), not to the reset.
    l.override_factory = nullptr;
    l.texts.clear();
    l.next_id = 1;
}

}  // namespace plat

namespace win {

MCIERROR mciSendString(const char* command, char* reply, UINT reply_length, HWND hwndCallback) {
    auto& l = plat::layer();
    // Cleared first, so that the early error returns below leave an empty reply and not the
    // caller's old text.
    if (reply && reply_length) reply[0] = 0;
    if (!command) return MCIERR_MISSING_COMMAND_STRING;
    std::string answer;
    // An interceptor takes over completely: it gets the raw string, even one that would not
    // tokenize, and no alias or device here is touched.
    if (l.interceptor) {
        MCIERROR e = l.interceptor(command, answer, hwndCallback);
        plat::copy_reply(answer, reply, reply_length);
        return e;
    }
    std::vector<std::string> tokens;
    if (!plat::mci_tokenize(command, tokens)) return MCIERR_NO_CLOSING_QUOTE;
    if (tokens.empty()) return MCIERR_MISSING_COMMAND_STRING;
    const std::string verb = plat::lower(tokens[0]);
    bool notify = false, wait = false;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string t = plat::lower(tokens[i]);
        // The token right after the verb is the device name and is not read as a flag. In "play
        // notify notify" the first is the device and the second asks for the notification.
        if (i >= 2 && t == "notify") notify = true;
        else if (i >= 2 && t == "wait") wait = true;
        else rest.push_back(tokens[i]);
    }
    if (verb == "open") {
        // open_device finds the type at index 1, so the verb is put back in front of the filtered
        // tokens.
        std::vector<std::string> open_tokens{tokens[0]};
        open_tokens.insert(open_tokens.end(), rest.begin(), rest.end());
        return plat::open_device(open_tokens, notify, hwndCallback);
    }
    if (rest.empty()) return MCIERR_MISSING_DEVICE_NAME;
    auto it = l.aliases.find(plat::lower(rest[0]));
    if (it == l.aliases.end()) return MCIERR_INVALID_DEVICE_NAME;
    plat::MciCommand cmd;
    cmd.verb = verb;
    cmd.args.assign(rest.begin() + 1, rest.end());
    cmd.notify = notify;
    cmd.wait = wait;
    cmd.callback = hwndCallback;
    // The text keeps the whole original string, including the notify and wait words that are
    // missing from args.
    cmd.text = command;
    // Device and id are copied out because the command may erase this entry, after which the
    // iterator is invalid; it is not used again below.
    const std::shared_ptr<plat::MciDevice> device = it->second.device;
    const int id = it->second.id;
    MCIERROR e = device->command(cmd, answer);
    if (e) {
        // Asked of the device right after it failed, while the copy above still holds it. An empty
        // answer leaves the stored or generic text in place.
        std::string text = device->error_text(e);
        if (!text.empty()) l.texts[e] = text;
    }
    if (verb == "close") {
        // A device that failed to close is gone all the same: its alias must not stay taken.
        auto again = l.aliases.find(plat::lower(rest[0]));
        // While the close ran, the alias may have been closed and opened again. If device 3 was
        // closing and the alias now names device 4, the ids differ and the new device stays.
        if (again != l.aliases.end() && again->second.id == id) l.aliases.erase(again);
    }
    plat::copy_reply(answer, reply, reply_length);
    return e;
}

BOOL mciGetErrorString(MCIERROR error, char* text, UINT length) {
    if (!text || length == 0) return FALSE;
    auto& l = plat::layer();
    // A driver's own text comes before the generic one for the same code. A code known to neither
    // gives an empty string and FALSE.
    if (auto it = l.texts.find(error); it != l.texts.end()) {
        plat::copy_reply(it->second, text, length);
        return TRUE;
    }
    if (const char* g = plat::generic_text(error)) {
        plat::copy_reply(g, text, length);
        return TRUE;
    }
    text[0] = 0;
    return FALSE;
}

}  // namespace win
