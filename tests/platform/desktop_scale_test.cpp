// The desktop's scale: which setting wins, and what each value gives.
#include <gtest/gtest.h>

#include "platform/desktop_scale.h"

namespace {

struct Case {
    const char* vornet;
    const char* gdk;
    std::optional<double> dpi;
    int scale;
};

TEST(DesktopScale, OwnSettingBeforeTheToolkitsBeforeTheDotsPerInch) {
    const Case cases[] = {
        {nullptr, nullptr, std::nullopt, 1},
        {nullptr, nullptr, 96.0, 1},
        {nullptr, nullptr, 191.9, 1},
        {nullptr, nullptr, 192.0, 2},
        {nullptr, nullptr, 287.0, 2},
        {nullptr, nullptr, 288.0, 3},
        {nullptr, nullptr, 72.0, 1},
        {nullptr, nullptr, 100000.0, plat::kMaxScale},
        {nullptr, "2", 96.0, 2},
        {nullptr, "1", 288.0, 1},
        {"3", "2", 96.0, 3},
        {"1", "2", 192.0, 1},
        // Not a whole number from 1 up: passed over for the next setting.
        {"0", "2", std::nullopt, 2},
        {"2x", nullptr, 192.0, 2},
        {"", "", 288.0, 3},
        {"-2", "abc", std::nullopt, 1},
        {"99", nullptr, std::nullopt, 1},
        {nullptr, "1.5", 192.0, 2},
    };
    for (const Case& c : cases) {
        plat::ScaleSources s;
        s.vornet_scale = c.vornet;
        s.gdk_scale = c.gdk;
        s.xft_dpi = c.dpi;
        EXPECT_EQ(plat::desktop_scale(s), c.scale)
            << "VORNET_SCALE=" << (c.vornet ? c.vornet : "(unset)") << " GDK_SCALE=" << (c.gdk ? c.gdk : "(unset)")
            << " dpi=" << (c.dpi ? *c.dpi : 0.0);
    }
}

}  // namespace
