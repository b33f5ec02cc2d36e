// Kernel services: module path, versions, procedure instances, global memory, cursors, the
// current directory.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/trace.h"
#include "platform/win.h"

namespace plat {
namespace {

// Empty means no override, so module_path() then asks the system.
std::string& module_override() {
    static std::string s;
    return s;
}

// `locks` counts GlobalLock calls not yet matched by GlobalUnlock; while it is above zero the
// block cannot be resized.
struct GlobalBlock {
    std::vector<unsigned char> bytes;
    int locks = 0;
};

// Handles start at 0x10, which keeps 0 free as the failure answer.
struct Globals {
    std::map<win::HGLOBAL, GlobalBlock> blocks;
    win::HGLOBAL next = 0x10;
};
Globals& globals() {
    static Globals g;
    return g;
}

// Kept masked to 16 bits, as LoadCursor returns its handles, so that comparing the two works.
win::HCURSOR& current_cursor() {
    static win::HCURSOR c = win::IDC_ARROW & 0xFFFF;
    return c;
}

}  // namespace

std::string module_path() {
    if (!module_override().empty()) return module_override();
    char buf[PATH_MAX];
    // readlink adds no ending zero and cuts a long path silently; one byte is held back for the
    // zero written below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

void set_module_path(const std::string& path) { module_override() = path; }

// The first variable that is set and not empty wins; without a HOME the folder is relative to the
// current directory.
std::string windows_directory() {
    if (const char* d = std::getenv("VORNET_WINDIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/vornet";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/vornet";
}

// Relative values are pinned to the directory current at this call, so a later chdir_dos cannot
// change what they point to. Call it before any such change.
void resolve_start_folders() {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return;
    for (const char* name : {"VORNET_WINDIR", "XDG_PICTURES_DIR"}) {
        const char* value = std::getenv(name);
        if (!value || !*value || value[0] == '/') continue;
        const std::string full = std::string(cwd) + "/" + value;
        ::setenv(name, full.c_str(), 1);
    }
}

void reset_kernel() {
    // Global memory blocks stay: the player state may still hold their handles between tests.
    current_cursor() = win::IDC_ARROW & 0xFFFF;
}

}  // namespace plat

namespace win {

int GetModuleFileName(HINSTANCE, char* filename, int size) {
    std::string p = plat::module_path();
    // The ending zero needs room too: a path of 10 characters takes a size of at least 11. A path
    // that does not fit is not cut but gives "" and 0.
    if (!filename || size <= 0 || static_cast<int>(p.size()) >= size) {
        if (filename && size > 0) filename[0] = 0;
        return 0;
    }
    std::memcpy(filename, p.c_str(), p.size() + 1);
    return static_cast<int>(p.size());
}

DWORD GetVersion() {
    // Windows 3.95 (major in the low byte, minor in the next), DOS 7.0 in the high word.
    const DWORD windows = 3 | (95u << 8);
    // The parts are 0x5F03 and 0x0700, so the result is 0x07005F03.
    const DWORD dos = (7u << 8) | 0;
    return windows | (dos << 16);
}

DWORD GetWinFlags() { return WF_PMODE | WF_ENHANCED; }

FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE) { return lpProc; }
void FreeProcInstance(FARPROC) {}

HGLOBAL GlobalAlloc(UINT, DWORD dwBytes) {
    auto& g = plat::globals();
    // Handles still in use are skipped, and a counter that wraps restarts at 0x10. After 65536
    // tries without a free one the allocation fails with 0.
    for (int i = 0; i < 0x10000; ++i) {
        HGLOBAL h = g.next++;
        if (g.next < 0x10) g.next = 0x10;
        if (h >= 0x10 && !g.blocks.count(h)) {
            g.blocks[h].bytes.assign(dwBytes, 0);  // always zeroed: no stale bytes reach a reader
            return h;
        }
    }
    return 0;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, DWORD dwBytes, UINT) {
    auto& g = plat::globals();
    auto it = g.blocks.find(hMem);
    // Resizing may move the bytes, which would leave a locked block's pointer dangling, so a
    // locked block is refused.
    if (it == g.blocks.end() || it->second.locks > 0) return 0;
    it->second.bytes.resize(dwBytes, 0);
    return hMem;
}

void* GlobalLock(HGLOBAL hMem) {
    auto& g = plat::globals();
    auto it = g.blocks.find(hMem);
    if (it == g.blocks.end()) return nullptr;
    ++it->second.locks;
    // An empty vector may give a null data(), which would look like the failure above; the block's
    // own address stands in, with no bytes behind it to use.
    return it->second.bytes.empty() ? static_cast<void*>(&it->second) : it->second.bytes.data();
}

// TRUE means still locked: after two locks the first unlock gives TRUE and the second FALSE. An
// unknown or unlocked handle gives FALSE as well.
BOOL GlobalUnlock(HGLOBAL hMem) {
    auto& g = plat::globals();
    auto it = g.blocks.find(hMem);
    if (it == g.blocks.end() || it->second.locks == 0) return FALSE;
    return --it->second.locks > 0 ? TRUE : FALSE;
}

// Returns 0 on success and the handle itself when it is unknown. Pointers from GlobalLock end with
// the block.
HGLOBAL GlobalFree(HGLOBAL hMem) {
    return plat::globals().blocks.erase(hMem) ? 0 : hMem;
}

DWORD GlobalSize(HGLOBAL hMem) {
    auto& g = plat::globals();
    auto it = g.blocks.find(hMem);
    return it == g.blocks.end() ? 0 : static_cast<DWORD>(it->second.bytes.size());
}

HCURSOR LoadCursor(HINSTANCE, int id) { return static_cast<HCURSOR>(id & 0xFFFF); }

HCURSOR SetCursor(HCURSOR hCursor) {
    HCURSOR old = plat::current_cursor();
    // Recorded even without a backend, so GetCursor still answers; handles other than wait and
    // hand are shown as the arrow.
    plat::current_cursor() = hCursor;
    if (plat::has_backend())
        plat::backend().set_cursor(hCursor == (IDC_WAIT & 0xFFFF)   ? plat::CursorKind::wait
                                   : hCursor == (IDC_HAND & 0xFFFF) ? plat::CursorKind::hand
                                                                    : plat::CursorKind::arrow);
    return old;
}

HCURSOR GetCursor() { return plat::current_cursor(); }

HICON LoadIcon(HINSTANCE, int id) { return static_cast<HICON>(id & 0xFFFF); }

int getcwd_dos(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    return ::getcwd(buffer, static_cast<std::size_t>(size)) ? 1 : 0;
}
// Success is 0 here, whereas getcwd_dos reports it as 1.
int chdir_dos(const char* path) { return path && ::chdir(path) == 0 ? 0 : -1; }
void setdisk_dos(int) {}  // one file system: nothing to select

}  // namespace win
