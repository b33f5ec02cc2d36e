// The MCI command channel and CloseDriver: traces, error boxes, the orders of the closing commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/state.h"
#include "media/media.h"
#include "tests/support/platform_test.h"
#include "tests/support/scripted_mci.h"

using namespace win;

namespace {

// Needs no panel, folders or system.ini, so it builds on PlatformTest and not on MediaTest.
class ChannelTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The player's state is global, so what an earlier test left is wiped here.
        ResetPlayerState();
    }
    // A plain member, so it is in place before SetUp runs and stays until the fixture is gone.
    vtest::ScriptedMci mci;
};

TEST_F(ChannelTest, ASuccessfulCommandWritesThreeTracePiecesAndNoBox) {
    EXPECT_EQ(SendMCICommand("play mcidrv notify ", MCI_Reply, 256, 7), 0u);
    EXPECT_EQ(trace(), "\nMCI> play mcidrv notify \n");
    EXPECT_TRUE(plat::headless::boxes().empty());
    EXPECT_EQ(mci.log(), (std::vector<std::string>{"play mcidrv notify "}));
}

TEST_F(ChannelTest, ARefusedCommandShowsTheDriversTextOrUnknowError) {
    // The first word is enough to match the whole command sent below.
    mci.on("seek", "", MCIERR_OUTOFRANGE);
    mci.error_text(MCIERR_OUTOFRANGE, "position past the end");
    mci.on("pause", "", 31999);  // a code nobody has a text for
    // Two different error codes both come back as 1: the caller learns only that the command
    // failed, and the reason goes into the box.
    EXPECT_EQ(SendMCICommand("seek mcidrv to 99 ", MCI_Reply, 256, 0), 1u);
    EXPECT_EQ(SendMCICommand("pause mcidrv ", MCI_Reply, 256, 0), 1u);
    const auto& boxes = plat::headless::boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "position past the end");
    EXPECT_EQ(boxes[1].text, "Unknow error!");
    for (const auto& b : boxes) {
        EXPECT_EQ(b.caption, "MCI Error");
        EXPECT_EQ(b.flags, MB_OK | MB_ICONHAND);
    }
    // A refused command is traced just like a successful one; the error text appears only in the
    // box.
    EXPECT_EQ(trace(), "\nMCI> seek mcidrv to 99 \n\nMCI> pause mcidrv \n");
}

// Each row sets the flags before CloseDriver and lists the exact commands expected, in order.
struct CloseCase {
    const char* name;
    int16_t file_loaded, disc_opened, cdda_opened, pbc_active;
    std::vector<std::string> commands;
    // A PBC_Active of -1 survives the close, while 1 falls back to 0.
    int16_t pbc_after;
};

TEST_F(ChannelTest, CloseDriverSendsItsCommandsInOrder) {
    // The close of mcidrv is sent in every row, even with nothing open. Its stop needs a loaded
    // file or an opened disc, and the cdda pair needs CDDA_Opened, so the row with cd audio only
    // has no stop for mcidrv.
    const std::vector<CloseCase> cases = {
        {"nothing open", 0, 0, 0, -1, {"close mcidrv "}, -1},
        {"a file", 1, 0, 0, 0, {"stop mcidrv ", "close mcidrv "}, 0},
        {"cd audio only", 0, 0, 1, 0, {"close mcidrv ", "stop cdda ", "close cdda "}, 0},
        {"a disc and cd audio", 0, 1, 1, 0, {"stop mcidrv ", "close mcidrv ", "stop cdda ", "close cdda "}, 0},
        {"playback control", 1, 0, 0, 1, {"stop mcidrv ", "close mcidrv "}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the log, so each row is compared with its own commands only.
        mci.clear();
        clear_trace();
        File_Loaded = c.file_loaded;
        Disc_Opened = c.disc_opened;
        CDDA_Opened = c.cdda_opened;
        PBC_Active = c.pbc_active;
        // Set even in the row with nothing open, so that the zero check below always has something
        // to prove.
        Is_Playing = 1;
        Is_Paused = 1;
        CloseDriver(3);
        EXPECT_EQ(mci.log(), c.commands);
        EXPECT_EQ(PBC_Active, c.pbc_after);
        // The flags are joined with a bitwise or, so one that is still set makes the result
        // nonzero.
        EXPECT_EQ(File_Loaded | Disc_Opened | CDDA_Opened | Is_Playing | Is_Paused, 0);
    }
    // Only the cdda commands go through the channel: the mcidrv ones are neither traced nor boxed.
    mci.on("close mcidrv", "", MCIERR_DEVICE_NOT_READY);
    // Done after the loop, so that only the refused close below can account for a trace or a box.
    plat::headless::clear_boxes();
    clear_trace();
    File_Loaded = 1;
    CloseDriver(3);
    EXPECT_EQ(trace(), "");
    EXPECT_TRUE(plat::headless::boxes().empty());
}

}  // namespace
