// Paths written into MCI commands. The driver cuts a command at blanks, so a path holding one
// goes in double quotes; a path that a quote or a control character would break apart (or turn
// into another command) is refused, and so is one that does not fit: a cut path names another file.
#include <cstring>

#include "media/media.h"

using namespace win;

bool QuotePathForMCI(HWND hWnd, const char* path, char* out, std::size_t capacity) {
    if (capacity > 0) out[0] = 0;
    bool blank = false;
    for (const char* p = path; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c < 0x20 || c == 0x7F) {
            MessageBox(hWnd, "This file cannot be opened: its name holds a double quote or a control character.",
                       "ERROR", MB_ICONHAND);
            return false;
        }
        if (c == ' ') blank = true;
    }
    const std::size_t length = std::strlen(path) + (blank ? 2 : 0);
    if (*path == 0 || length + 1 > capacity) {
        char text[128];
        if (*path == 0)
            wsprintf(text, "This file cannot be opened: its name is empty.");
        else
            wsprintf(text, "This file cannot be opened: its path is longer than %d characters.",
                     static_cast<int>(capacity) - 1 - (blank ? 2 : 0));
        MessageBox(hWnd, text, "ERROR", MB_ICONHAND);
        return false;
    }
    char* w = out;
    if (blank) *w++ = '"';
    std::memcpy(w, path, std::strlen(path));
    w += std::strlen(path);
    if (blank) *w++ = '"';
    *w = 0;
    return true;
}
