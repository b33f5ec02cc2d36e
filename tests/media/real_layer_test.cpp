// The player's driver discovery against the real MCI layer (no scripted device): the keys we
// write are read back by the layer, and a system.ini naming a driver file that is not there ends
// in the "Can't find driver" box without harm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "app/state.h"
#include "commands/commands.h"
#include "media/media.h"
#include "platform/backends/headless/headless.h"
#include "platform/mci_device.h"
#include "platform/mci_testing.h"
#include "tests/media/media_fixture.h"

namespace vtest {
namespace {

namespace headless = plat::headless;

// What the layer handed to the driver it opened.
struct Opened {
    std::string driver_path, driver_args;
};
std::vector<Opened>& opened() {
    static std::vector<Opened> o;
    return o;
}

class TestDriver : public plat::MciDevice {
public:
    win::MCIERROR command(const plat::MciCommand& cmd, std::string& reply) override {
        if (cmd.verb == "info") reply = "Quillon test driver";
        return 0;
    }
};

class RealLayer : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        if (HasFatalFailure()) return;
        plat::set_mci_interceptor(nullptr);  // the real layer from here on
        opened().clear();
        // Stands in for our MPEG driver behind its file name; the file itself must exist.
        plat::register_mci_driver_file("TAVEN32.DRV", [](const plat::MciOpenRequest& r, win::MCIERROR&) {
            opened().push_back({r.driver_path, r.driver_args});
            return std::unique_ptr<plat::MciDevice>(std::make_unique<TestDriver>());
        });
    }
};

TEST_F(RealLayer, AMissingDriverFileEndsInTheCantFindDriverBox) {
    write_system_ini("[MCI]\nmpegvideo=/nowhere/at/all/mpeg.drv\n");
    const std::string clip = make_file(windir + "/clip.mpg");
    CheckCommandLine(panel, (clip + "\x1f").c_str());

    // Our own driver keys were written, but its file is not in the program directory either.
    EXPECT_EQ(Direct_Driver, 1);
    ASSERT_EQ(headless::boxes().size(), 1u);
    EXPECT_EQ(headless::boxes()[0].text, "Can't find driver or Driver is used by another program.");
    EXPECT_EQ(headless::boxes()[0].caption, "ERROR");
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(CloseDriver(panel), win::MCIERR_INVALID_DEVICE_NAME);  // nothing stayed open

    // The same for the Open File button and the whole disc.
    headless::script_file_choice(clip);
    EXPECT_EQ(CommandOpenFile(panel), 1);
    EXPECT_EQ(CommandOpenCDROM(panel, win::WM_LBUTTONUP, win::MK_CONTROL, 0), 1);
    EXPECT_EQ(headless::boxes().size(), 3u);
}

TEST_F(RealLayer, OurDriverKeysAreReadBackEvenFromADirectoryWithABlank) {
    const std::string dir = make_dir("my programs/bin");
    make_file(dir + "/TAVEN32.DRV");
    set_program_directory(dir);
    write_system_ini("[MCI]\ncdaudio=mcicda.drv\n");
    CheckCommandLine(panel, "");
    ASSERT_EQ(Direct_Driver, 1);

    EXPECT_EQ(OpenMCIDriver(panel, 12), 1);
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].driver_path, dir + "/TAVEN32.DRV");
    EXPECT_EQ(opened()[0].driver_args, "CDI/VCD");
    EXPECT_TRUE(headless::boxes().empty());

    CloseDriver(panel);
    EXPECT_EQ(OpenMCIDriver(panel, 13), 1);
    EXPECT_EQ(opened().back().driver_args, "");
    CloseDriver(panel);
}

}  // namespace
}  // namespace vtest
