// Files dropped on a window: the backend hands each path over, the window gets WM_DROPFILES
// with a handle that names it until DragFinish.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/core/messages.h"
#include "platform/core/modal.h"
#include "platform/core/windows_table.h"

namespace plat {
namespace {

struct Drops {
    std::mutex mutex;
    std::map<win::HDROP, std::vector<std::string>> open;
    win::HDROP next = 1;
};
Drops& drops() {
    static Drops d;
    return d;
}

}  // namespace

void input_drop(win::HWND hwnd, const std::string& path) {
    if (!find_window(hwnd) || path.empty()) return;
    // A window behind a modal box takes no drop; the box comes to the front.
    if (input_refused(hwnd)) {
        raise_modal_boxes();
        return;
    }
    win::HDROP h;
    {
        Drops& d = drops();
        std::lock_guard lock(d.mutex);
        if (d.open.size() >= 64) return;  // drops nobody picks up are not kept for ever
        do h = d.next++;
        while (h == 0 || d.open.count(h));
        d.open[h] = {path};
    }
    if (!post_message(hwnd, win::WM_DROPFILES, h, 0)) win::DragFinish(h);
}

}  // namespace plat

namespace win {

UINT DragQueryFile(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch) {
    plat::Drops& d = plat::drops();
    std::lock_guard lock(d.mutex);
    auto it = d.open.find(hDrop);
    if (it == d.open.end()) return 0;
    if (iFile == 0xFFFF) return static_cast<UINT>(it->second.size());
    if (iFile >= it->second.size()) return 0;
    const std::string& path = it->second[iFile];
    if (!lpszFile) return static_cast<UINT>(path.size());
    if (cch == 0) return 0;
    const std::size_t n = std::min<std::size_t>(path.size(), cch - 1);
    std::memcpy(lpszFile, path.data(), n);
    lpszFile[n] = 0;
    return static_cast<UINT>(n);
}

void DragFinish(HDROP hDrop) {
    plat::Drops& d = plat::drops();
    std::lock_guard lock(d.mutex);
    d.open.erase(hDrop);
}

}  // namespace win
