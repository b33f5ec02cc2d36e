// The screen saver keeps away while pictures play in a window the user can see. Whatever
// changes that (a command, the end of a stream, a window minimised) comes with a turn of the
// message loop, which asks the hooks again: the activities are asked then, and the backend is
// told of a change only. Nothing wakes the loop for it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/picture_activity.h"

namespace plat {
namespace {

class ScreenSaverGuard final : public LoopHook {
public:
    void add(PictureActivity* a) {
        if (std::find(activities_.begin(), activities_.end(), a) == activities_.end()) activities_.push_back(a);
        add_loop_hook(this);
    }
    void remove(PictureActivity* a) {
        activities_.erase(std::remove(activities_.begin(), activities_.end(), a), activities_.end());
        if (!activities_.empty()) return;
        remove_loop_hook(this);
        tell(nullptr);
    }
    const PictureActivity* visible() const {
        for (const PictureActivity* a : activities_) {
            if (!a->pictures_moving()) continue;
            const win::HWND h = a->picture_window();
            if (h && win::IsWindowVisible(h) && !win::IsIconic(h)) return a;
        }
        return nullptr;
    }

    std::uint32_t next_due_ms(std::uint32_t now) override { return told(visible()) ? UINT32_MAX : now; }
    void run(std::uint32_t) override { tell(visible()); }

private:
    bool told(const PictureActivity* playing) const {
        if (!playing) return !awake_;
        return awake_ && std::strcmp(playing->activity_name(), name_) == 0;
    }
    void tell(const PictureActivity* playing) {
        if (told(playing)) return;
        const char* name = playing ? playing->activity_name() : nullptr;
        const bool awake = playing != nullptr;
        awake_ = awake;
        name_ = name ? name : "";
        if (has_backend()) backend().keep_screen_awake(awake, name_);
    }

    std::vector<PictureActivity*> activities_;
    bool awake_ = false;
    const char* name_ = "";
};

ScreenSaverGuard& guard() {
    static ScreenSaverGuard g;
    return g;
}

}  // namespace

void add_picture_activity(PictureActivity* activity) { guard().add(activity); }
void remove_picture_activity(PictureActivity* activity) { guard().remove(activity); }
const PictureActivity* visible_picture_activity() { return guard().visible(); }

}  // namespace plat
