// Wherever the panel was dragged, the place it had when the program ended is saved: after
// Ctrl+X, and after the window manager's close (Alt+F4), which destroys the panel before the
// message loop ends.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/state.h"
#include "platform/backend.h"
#include "platform/backends/headless/headless.h"
#include "platform/mci_testing.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

bool g_window_manager_close = false;

// A drag of the panel by its background, 60 to the right and 30 down, then the end.
void DragAndClose(HWND, UINT, UINT, DWORD) {
    KillTimer(0, 999);
    // Posted in order; the loop handles them one after the other.
    plat::headless::mouse(hWND_panel, plat::MouseKind::left_down, 100, 95);
    plat::headless::mouse(hWND_panel, plat::MouseKind::move, 160, 125);
    plat::headless::mouse(hWND_panel, plat::MouseKind::left_up, 160, 125);
    if (g_window_manager_close) plat::input_close(hWND_panel);
    else plat::headless::type(hWND_panel, 'x', true);
}

class PanelClose : public vtest::PlatformTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ResetPlayerState();
        plat::set_mci_interceptor([](const std::string&, std::string& reply, HWND) -> MCIERROR {
            reply.clear();
            return 0;
        });
    }
    void TearDown() override {
        plat::set_mci_interceptor(nullptr);
        PlatformTest::TearDown();
    }
};

TEST_P(PanelClose, TheDraggedPlaceIsSaved) {
    g_window_manager_close = GetParam();
    SetTimer(0, 999, 3000, DragAndClose);
    EXPECT_EQ(WinMain(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(vtest::read_file(windir + "/quillon.ini"),
              "[Control Pannel]\r\nInitial Position X=110\r\nInitial Position Y=80\r\n");
}

INSTANTIATE_TEST_SUITE_P(Closes, PanelClose, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? std::string("WindowManagerClose") : std::string("CtrlX");
                         });

}  // namespace
