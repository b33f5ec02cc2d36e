// The driver's settings box (Ctrl+C) over a playing file: what the user types or clicks in the
// panel while it is up (E, Ctrl+X, the Eject button) sends nothing, and after OK the file is
// still open and the program still runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "platform/mci_testing.h"
#include "tests/panel/panel_fixture.h"

using namespace win;

namespace vtest {
namespace {

HWND g_panel = 0;
void UserUnderTheBox(HWND hWnd, UINT, UINT id, DWORD) {
    KillTimer(hWnd, id);
    plat::headless::type(g_panel, 'e');
    plat::headless::type(g_panel, 'x', true);
    plat::headless::click(g_panel, at::Eject.x, at::Eject.y);
    plat::headless::click(g_panel, at::Power.x, at::Power.y);
}

class SettingsBoxTest : public PanelTest {};

TEST_F(SettingsBoxTest, InputToThePanelUnderTheSettingsBoxSendsNothing) {
    OpenFile();
    std::vector<std::string> sent;
    // The driver: its settings box stays up two seconds; every other command is accepted.
    plat::set_mci_interceptor([&](const std::string& command, std::string& reply, HWND callback) -> MCIERROR {
        sent.push_back(command);
        if (command == "configure mcidrv ") {
            plat::headless::script_box({IDOK, 2000});
            MessageBox(callback, "File: clip.mpg", "Quillon MPEG Video Driver for Vornet", MB_OK);
            sent.push_back("(box closed)");
        }
        reply.clear();
        return 0;
    });
    g_panel = panel;
    SetTimer(panel, 77, 300, UserUnderTheBox);
    Type(3);  // Ctrl+C
    EXPECT_TRUE(plat::run_for(500)) << "the program was told to quit";
    EXPECT_EQ(sent, (std::vector<std::string>{"configure mcidrv ", "(box closed)"}));
    EXPECT_EQ(File_Loaded, 1);
    EXPECT_TRUE(IsWindow(panel));
    plat::set_mci_interceptor(nullptr);
}

}  // namespace
}  // namespace vtest
