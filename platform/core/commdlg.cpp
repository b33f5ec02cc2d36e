// GetOpenFileName over the backend's file chooser: the filter pairs and the start directory go
// to the chooser; the chosen path comes back into the caller's buffers, and its directory
// becomes the current one, as the old dialog left it.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/i18n.h"
#include "platform/win.h"

namespace plat {
namespace {

// Pairs of zero-ended texts (label, patterns), ended by an empty text.
std::vector<std::pair<std::string, std::string>> read_filters(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter) return out;
    while (*filter) {
        std::string label = filter;
        filter += label.size() + 1;
        std::string patterns = filter;
        if (patterns.empty()) {
            // A label without patterns ends the list (its empty text is the list's end).
            out.emplace_back(std::move(label), "*.*");
            break;
        }
        filter += patterns.size() + 1;
        out.emplace_back(std::move(label), std::move(patterns));
    }
    return out;
}

// Timers, posted messages and the device's frames go on while the chooser is open; input to the
// player's windows waits, as it would behind a modal dialog.
void pump_while_choosing() { run_pending(); }

bool& chooser_open() {
    static bool open = false;
    return open;
}

void refuse_long_name(win::HWND owner, const std::string& path, unsigned room) {
    char text[512];
    win::wsprintf(text, "The chosen file cannot be used: its name is longer than %u characters.\n%.300s",
                  room, path.c_str());
    win::MessageBox(owner, text, "Open", win::MB_OK | win::MB_ICONHAND);
}

}  // namespace
}  // namespace plat

namespace win {

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    if (!ofn || plat::chooser_open()) return FALSE;  // one chooser at a time
    plat::FileChooserRequest request;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : "Open";
    request.filters = plat::read_filters(ofn->lpstrFilter);
    // The chosen pair (1-based) is offered first: the chooser starts on its first filter.
    if (ofn->nFilterIndex > 1 && ofn->nFilterIndex <= request.filters.size()) {
        auto chosen = request.filters.begin() + (ofn->nFilterIndex - 1);
        std::rotate(request.filters.begin(), chosen, chosen + 1);
    }
    if (ofn->lpstrInitialDir) request.initial_directory = ofn->lpstrInitialDir;

    plat::chooser_open() = true;
    std::optional<std::string> chosen;
    {
        plat::ModalScope modal(0);  // the chooser is a window of its own: ours take no input meanwhile
        chosen = plat::backend().choose_file(request, plat::pump_while_choosing);
    }
    plat::chooser_open() = false;
    if (!chosen) {
        // Without a chooser Open File would do nothing at all: the box says why.
        const std::string missing = plat::backend().file_chooser_missing();
        if (!missing.empty()) {
            const std::string text = plat::fill(_("There is no file chooser: {}."), missing);
            MessageBox(ofn->hwndOwner, text.c_str(), "Open", MB_OK | MB_ICONHAND);
        }
        return FALSE;
    }
    if (chosen->empty()) return FALSE;

    const std::string& path = *chosen;
    const std::size_t slash = path.find_last_of('/');
    const std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    if (title.empty()) return FALSE;
    // A name that does not fit is refused whole: a cut name would be another file.
    if (ofn->lpstrFile && path.size() + 1 > ofn->nMaxFile) {
        plat::refuse_long_name(ofn->hwndOwner, path, ofn->nMaxFile ? ofn->nMaxFile - 1 : 0);
        return FALSE;
    }
    if (ofn->lpstrFileTitle && title.size() + 1 > ofn->nMaxFileTitle) {
        plat::refuse_long_name(ofn->hwndOwner, path, ofn->nMaxFileTitle ? ofn->nMaxFileTitle - 1 : 0);
        return FALSE;
    }
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        // The caller reads the directory from the current one; without it, the name is useless.
        char text[512];
        wsprintf(text, "The folder of the chosen file cannot be entered.\n%.300s", directory.c_str());
        MessageBox(ofn->hwndOwner, text, "Open", MB_OK | MB_ICONHAND);
        return FALSE;
    }
    if (ofn->lpstrFile) {
        std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
        ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
        const std::size_t dot = title.find_last_of('.');
        ofn->nFileExtension =
            static_cast<WORD>(dot == std::string::npos ? path.size() : ofn->nFileOffset + dot + 1);
    }
    if (ofn->lpstrFileTitle) std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    return TRUE;
}

}  // namespace win
