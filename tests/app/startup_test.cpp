// Start-up and shutdown: the panel's position from quillon.ini, stale driver keys, the exit.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/state.h"
#include "platform/mci_testing.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

// Ends the message loop the way a user does: Ctrl+X on the panel.
void PressCtrlX(HWND, UINT, UINT, DWORD) {
    // The timer would fire again every 3 seconds, so it is removed before the key that ends the
    // loop.
    KillTimer(0, 999);
    plat::headless::type(hWND_panel, 'x', true);
}

// These tests run the whole WinMain, from reading the settings to saving them. An interceptor
// stands in for the MCI drivers and records the commands, and the ini files in the Windows
// directory are the other evidence.
class StartupTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The player's state is global and would otherwise carry over from an earlier run in the
        // same process.
        ResetPlayerState();
        plat::set_mci_interceptor([this](const std::string& cmd, std::string& reply, HWND) -> MCIERROR {
            // Read while the list is still empty, hence before the push below. It keeps the file
            // as it was when the first driver was addressed.
            if (commands.empty()) system_ini_at_first_command = vtest::read_file(windir + "/system.ini");
            commands.push_back(cmd);
            reply.clear();
            return 0;
        });
    }
    void TearDown() override {
        // The interceptor holds a pointer to this fixture, so it has to go before the fixture
        // does.
        plat::set_mci_interceptor(nullptr);
        PlatformTest::TearDown();
    }
    int Run() {
        // WinMain does not return until its message loop ends, so the way out has to be set up
        // beforehand.
        SetTimer(0, 999, 3000, PressCtrlX);
        return WinMain(1, 0, "", SW_SHOWNORMAL);
    }
    std::string quillon() const { return vtest::read_file(windir + "/quillon.ini"); }
    // Replaces the whole file. Section and key names must match the player's own spelling,
    // "Pannel" included.
    void SavedPosition(int x, int y) {
        vtest::write_file(windir + "/quillon.ini", "[Control Pannel]\r\nInitial Position X=" + std::to_string(x) +
                                                       "\r\nInitial Position Y=" + std::to_string(y) + "\r\n");
    }
    std::vector<std::string> commands;
    std::string system_ini_at_first_command;
};

TEST_F(StartupTest, WithoutSettingsThePanelOpensAt50And50AndQuittingSavesIt) {
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(trace().find("Control Pannel Initial Position =(50,50)\n"), std::string::npos);
    EXPECT_EQ(quillon(), "[Control Pannel]\r\nInitial Position X=50\r\nInitial Position Y=50\r\n");
}

struct PositionCase {
    int x, y;        // saved
    int want_x, want_y;
};

// The panel is 442 x 100. At x = 582 its right edge is exactly 1024 and the position is kept; at
// 583 it would be 1025, and both coordinates fall back to 50 even though y was fine. The same
// holds for y at 668 and 669. Negative positions are kept, so only the right and bottom edges
// count.
TEST_F(StartupTest, TheSavedPositionIsKeptUnlessThePanelWouldLeaveTheScreen) {
    // The screen is 1024 x 768.
    for (PositionCase c : {PositionCase{200, 150, 200, 150}, PositionCase{1024 - 442, 768 - 100, 582, 668},
                           PositionCase{1024 - 441, 300, 50, 50}, PositionCase{300, 768 - 99, 50, 50},
                           PositionCase{-30, -10, -30, -10}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Each case is a start of its own, so the platform, the state and the recorded commands of
        // the previous one are cleared first.
        plat::headless::install();
        ResetPlayerState();
        commands.clear();
        SavedPosition(c.x, c.y);
        EXPECT_EQ(Run(), 0);
        const std::string want = "Control Pannel Initial Position =(" + std::to_string(c.want_x) + "," +
                                 std::to_string(c.want_y) + ")\n";
        EXPECT_NE(trace().find(want), std::string::npos);
        // The position actually used is saved, so a rejected one is also replaced in the file.
        EXPECT_EQ(quillon(), "[Control Pannel]\r\nInitial Position X=" + std::to_string(c.want_x) +
                                 "\r\nInitial Position Y=" + std::to_string(c.want_y) + "\r\n");
    }
}

TEST_F(StartupTest, StaleDriverKeysAreGoneBeforeAnyDriverIsProbedAndAfterTheExit) {
    vtest::write_file(windir + "/system.ini",
                      "[MCI]\r\ncdaudio=mcicda.drv\r\nDODEdevav=/old/TAVEN32.DRV CDI/VCD\r\nDUZIRadade=/old/TAVEN32.DRV\r\n");
    EXPECT_EQ(Run(), 0);
    // Without any command the snapshot would be empty, and the next check would pass without
    // proving anything.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(system_ini_at_first_command.find("/old/"), std::string::npos);
    const std::string after = vtest::read_file(windir + "/system.ini");
    EXPECT_EQ(after.find("DODEdevav"), std::string::npos);
    EXPECT_EQ(after.find("DUZIRadade"), std::string::npos);
    // Only the stale keys may go; the user's other drivers in the same section stay.
    EXPECT_NE(after.find("cdaudio=mcicda.drv"), std::string::npos);
}

TEST_F(StartupTest, AnUnwritableWindowsDirectoryStillEndsCleanly) {
    // Nothing can be created under /proc, so neither ini file can be written. The exit code alone
    // is checked.
    setenv("VORNET_WINDIR", "/proc/vornet-cannot-be-here", 1);
    EXPECT_EQ(Run(), 0);
}

}  // namespace
