// The panel's buttons with the mouse: a command runs at the release over the pressed button;
// the volume buttons act at the press; a press off the buttons drags the panel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/state.h"
#include "panel/panel.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The press only remembers the button and draws its down face; the release decides whether the
// command runs. The tests check both halves through Pressed_Button, Button_Bitmap and the commands
// sent since the last Mark.
class PressRelease : public PanelTest {};

TEST_F(PressRelease, SlidingOffPlayToStopRunsNothing) {
    OpenFile();
    Press(at::Play);
    EXPECT_EQ(Pressed_Button, 15);
    EXPECT_EQ(Button_Bitmap, 2);  // Play's down face
    Move(at::Stop);
    Release(at::Stop);
    EXPECT_EQ(Button_Bitmap, 3);  // Play's up face, not Stop's
    // The pressed button is forgotten even though no command ran, so it cannot affect the next
    // release.
    EXPECT_EQ(Pressed_Button, 0);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(Is_Playing, 0);
}

TEST_F(PressRelease, MovingOffAndBackBeforeTheReleaseStillRuns) {
    OpenFile();
    Press(at::Play);
    // Leaving the button does not cancel the press; only the place of the release counts.
    Move(at::Background);
    Move(at::Play);
    Release(at::Play);
    EXPECT_THAT(Sent(), ElementsAre("play mcidrv notify"));
    EXPECT_EQ(Is_Playing, 1);
}

struct ButtonCase {
    const char* name;
    at::Point where;
    std::vector<std::string> sent;
};

// The rows share one player, so their order matters: the second click on Pause resumes only
// because the first one paused.
TEST_F(PressRelease, EachTransportButtonSendsItsCommand) {
    const ButtonCase cases[] = {
        {"Pause", at::Pause, {"pause mcidrv "}},
        {"Pause again", at::Pause, {"resume mcidrv notify "}},
        {"Stop", at::Stop, {"stop mcidrv ", "seek mcidrv to start "}},
        {"Play", at::Play, {"play mcidrv notify"}},
        {"Restart", at::Restart, {"play mcidrv from 0 notify "}},
        {"Config", at::Config, {"configure mcidrv "}},
        {"Capture", at::Capture, {"save mcidrv "}},
        {"Next", at::Next, {"seek mcidrv to end "}},
        {"Previous", at::Previous, {"seek mcidrv to start "}},
        {"Audio Channel", at::AudioChannel, {"setaudio mcidrv source to left "}},
        {"Mute", at::Mute, {"setaudio mcidrv  off  "}},
    };
    OpenFile();
    // Set by hand, without a play command, so that the first row finds something to pause.
    Is_Playing = 1;
    for (const auto& c : cases) {
        Mark();
        Click(c.where);
        EXPECT_EQ(Sent(), c.sent) << c.name;
    }
}

// No key is held at the press, so the larger steps must come from the release. From 100000, a step
// of 240000 back would pass the start and stops at 0. The step of 3840000 forward stops at the
// length, 1200000.
TEST_F(PressRelease, FBAndFFTakeTheKeysHeldAtTheRelease) {
    OpenFile(1200000);
    mci->on("status mcidrv position ", "100000");
    Press(at::FB);
    Release(at::FB, /*shift=*/true);
    EXPECT_EQ(Seek_Step, 240000);
    EXPECT_EQ(Sent().at(2), "seek mcidrv to 0 ");
    Mark();
    Press(at::FF);
    Release(at::FF, true, true);
    EXPECT_EQ(Seek_Step, 3840000);
    EXPECT_EQ(Sent().at(2), "seek mcidrv to 1200000 ");
}

TEST_F(PressRelease, StateButtonsShowTheirNewSettingAtTheRelease) {
    OpenFile();
    Click(at::Repeat);
    EXPECT_EQ(Repeat_On, 1);
    EXPECT_EQ(Button_Bitmap, 73);  // Repeat's up face while on
    Click(at::Mute);
    EXPECT_EQ(Button_Bitmap, 27);  // muted
    Click(at::AudioChannel);
    EXPECT_EQ(Button_Bitmap, 67);  // left
}

// The volume goes up to 962 at the press and then down by 62 to 900. Each change sends one command
// for the left and one for the right channel, so two presses make the four; a second change at a
// release would add more.
TEST_F(PressRelease, VolumeActsAtThePressAndNotAgainAtTheRelease) {
    OpenFile();
    Press(at::VolumeUp);
    EXPECT_EQ(Volume, 962);
    Release({600, 300});
    EXPECT_EQ(Volume, 962);
    Press(at::VolumeDown);
    Release(at::VolumeDown);
    EXPECT_EQ(Volume, 900);
    EXPECT_EQ(Sent().size(), 4u);
}

TEST_F(PressRelease, DigitButtonsCollectANumberBeforeAnyMedium) {
    ASSERT_EQ(PBC_Active, -1);
    Click(at::Digit(4));
    Click(at::Digit(0));
    // No time passes between the clicks and this check, so the wait for further digits has not run
    // out.
    EXPECT_EQ(std::string(Number_Keys), "40");
    EXPECT_EQ(Number_Key_Count, 2);
}

TEST_F(PressRelease, TheBackgroundDragsThePanelWithThePressPointUnderTheMouse) {
    RECT before;
    GetWindowRect(panel, &before);
    Press({100, 95});
    Move({140, 80});  // 40 right, 15 up
    RECT after;
    GetWindowRect(panel, &after);
    EXPECT_EQ(after.left, before.left + 40);
    EXPECT_EQ(after.top, before.top - 15);
    // A drag moves the panel and must leave its size of 442 x 100 alone.
    EXPECT_EQ(after.right - after.left, 442);
    EXPECT_EQ(after.bottom - after.top, 100);
    // Partly off the screen is allowed.
    Move({100 - 200, 95 - 150});
    GetWindowRect(panel, &after);
    EXPECT_LT(after.left, 0);
    EXPECT_LT(after.top, 0);
    Release({100, 95});
    EXPECT_EQ(Panel_Dragging, 0);
}

// The driver's notice that a play has ended is only queued, so run_pending has to deliver it
// before anything is checked. The film is rewound in both halves; with Repeat on, a new play with
// its own notice follows.
TEST_F(PressRelease, TheEndOfAPlayRewindsOrRepeats) {
    OpenFile();
    CommandPlay(panel);
    // A value other than 0, so that the check below proves the knob was put back.
    Knob_Offset = 99;
    Mark();
    mci->notify(MCI_NOTIFY_SUCCESSFUL);
    plat::run_pending();
    EXPECT_THAT(Sent(), ElementsAre("seek mcidrv to start "));
    EXPECT_EQ(Is_Playing, 0);
    EXPECT_EQ(Knob_Offset, 0);
    CommandRepeat(panel);
    CommandPlay(panel);
    Mark();
    mci->notify(MCI_NOTIFY_SUCCESSFUL);
    plat::run_pending();
    EXPECT_THAT(Sent(), ElementsAre("seek mcidrv to start ", "play mcidrv notify "));
    EXPECT_EQ(Is_Playing, 1);
}

}  // namespace
}  // namespace vtest
