// The screen saver keeps away while pictures play in a window the user can see: asked of the
// activities a few times a second, told to the backend on a change only.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/picture_activity.h"

namespace plat {
namespace {

constexpr std::uint32_t kLook_ms = 250;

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

    std::uint32_t next_due_ms(std::uint32_t now) override {
        if (now - looked_ms_ >= kLook_ms) return now;
        return looked_ms_ + kLook_ms;
    }
    void run(std::uint32_t now) override {
        looked_ms_ = now;
        tell(visible());
    }

private:
    void tell(const PictureActivity* playing) {
        const char* name = playing ? playing->activity_name() : nullptr;
        const bool awake = playing != nullptr;
        if (awake == awake_ && (!awake || std::strcmp(name, name_) == 0)) return;
        awake_ = awake;
        name_ = name ? name : "";
        if (has_backend()) backend().keep_screen_awake(awake, name_);
    }

    std::vector<PictureActivity*> activities_;
    std::uint32_t looked_ms_ = 0;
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
