// The wheel turns the volume as + and - do, over the panel and the picture; a press on the
// position bar away from the knob takes the knob there and seeks as a drag does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "state/state.h"
#include "panel/panel.h"
#include "platform/backend.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WheelAndBar : public PanelTest {};

TEST_F(WheelAndBar, EachNotchIsAVolumeStep) {
    struct Case {
        const char* what;
        bool over_picture;
        int notches;
        int32_t volume;
    };
    const Case cases[] = {
        {"up over the panel", false, 1, 962},
        {"down over the panel", false, -1, 838},
        {"up over the picture", true, 1, 962},
        {"two down at once", true, -2, 776},
        {"up at the top stays at 999", false, 3, 999},
    };
    OpenFile();
    HWND video = MakeVideoWindow();
    for (const Case& c : cases) {
        Volume = c.what[0] == 'u' && c.notches == 3 ? 980 : 900;
        Mark();
        plat::input_wheel(c.over_picture ? video : panel, 20, 20, c.notches);
        plat::run_pending();
        EXPECT_EQ(Volume, c.volume) << c.what;
        EXPECT_THAT(Sent(), Contains("setaudio mcidrv left volume to " + std::to_string(c.volume) + " ")) << c.what;
    }
}

TEST_F(WheelAndBar, APressOnTheBarSeeksThereAndDragsOn) {
    OpenFile(1520);
    Press({150, 63});  // the knob stands at the start; x 150 puts it at offset 90
    EXPECT_EQ(Knob_Offset, 90);
    EXPECT_THAT(Sent(), ElementsAre("set mcidrv time format ms ", "status mcidrv length ", "seek mcidrv to 899 "));
    Mark();
    Move({212, 63});
    EXPECT_EQ(Knob_Offset, 152) << "held, the knob follows the mouse";
    EXPECT_THAT(Sent(), Contains("seek mcidrv to 1519 "));
    Mark();
    Release({212, 63});
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(WheelAndBar, WithNothingOpenAPressOnTheBarDragsThePanel) {
    Press({150, 63});
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(Knob_Offset, 0);
    RECT before;
    GetWindowRect(panel, &before);
    Move({160, 70});
    RECT after;
    GetWindowRect(panel, &after);
    EXPECT_EQ(after.left - before.left, 10);
    Release({160, 70});
}

}  // namespace
}  // namespace vtest
