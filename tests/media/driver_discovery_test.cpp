// Finding the MPEG driver: which keys of system.ini are probed, which products are accepted, and
// the keys written for our own driver when none is.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/state.h"
#include "media/media.h"
#include "platform/backends/headless/headless.h"
#include "tests/media/media_fixture.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace vtest {
namespace {

// Adds nothing to MediaTest; it names the suite and is the common base of the two parameterized
// ones.
class DriverDiscovery : public MediaTest {};

// One key of the video type among other devices, and a section ahead of [MCI] whose key must not
// be taken for a device.
const char* const Installed_Devices =
    "[boot]\nshell=progman.exe\n"
    "[MCI]\ncdaudio=mcicda.drv\navivideo=mciavi.drv\nmpegvideo=mpeg.drv\nsequencer=mciseq.drv\n";

struct ProductCase {
    const char* product;
    bool accepted;
};
// case_name drops leading blanks, so without the prefix " Quillon" would be shown just like
// "Quillon".
void PrintTo(const ProductCase& c, std::ostream* os) {
    *os << (c.product[0] == ' ' ? "blank_then_" : "") << case_name(c.product);
}

// WithParamInterface and not TestWithParam, because MediaTest already brings in testing::Test and
// a second one would clash.
class AcceptedProducts : public DriverDiscovery, public ::testing::WithParamInterface<ProductCase> {};

TEST_P(AcceptedProducts, AnInstalledDriverIsKeptOnlyForAnAcceptedProduct) {
    write_system_ini(Installed_Devices);
    // Only scripts the product name that the driver reports; despite the helper's name, the code
    // under test decides whether to accept it.
    accept_driver(GetParam().product);
    VirtualInstallMCIDriver(panel);

    // Only the mpegvideo key is probed; the other devices are not touched.
    EXPECT_THAT(mci().log(), ElementsAre("open mpegvideo alias mcidrv ", "info mcidrv product", "close mcidrv "));
    if (GetParam().accepted) {
        EXPECT_EQ(trace(), "VirtualInstallMCIDriver\nopen mpegvideo alias mcidrv <--- This Driver OK!\n");
        // Direct_Driver tells the two outcomes apart: 0 when an installed driver serves, 1 when
        // our own keys were written.
        EXPECT_EQ(Direct_Driver, 0);
        EXPECT_THAT(system_ini(), Not(HasSubstr("DODEdevav")));
    } else {
        EXPECT_EQ(Direct_Driver, 1);
        // Only the start is compared here; the test of the current directory below checks the
        // whole trace, with its versions and paths.
        EXPECT_THAT(trace(), ::testing::StartsWith("VirtualInstallMCIDriver\nopen mpegvideo alias mcidrv \n  Windows"));
        EXPECT_THAT(system_ini(), HasSubstr("DODEdevav="));
    }
}

// The accepted names show the rule: the product must begin with Quillon or Orvane, in upper or
// lower case, and may go on after it. "Quill" is too short, and in "Acme Quillon" and " Quillon"
// the word does not come first. The empty first argument leaves the test names without a prefix.
INSTANTIATE_TEST_SUITE_P(, AcceptedProducts,
                         ::testing::Values(ProductCase{"Quillon MPEG Player 2.1 for Video CD", true},
                                           ProductCase{"quillon", true}, ProductCase{"QUILLON", true},
                                           ProductCase{"Orvane", true}, ProductCase{"oRVANe decoder", true},
                                           ProductCase{"Quill", false}, ProductCase{"Acme Quillon", false},
                                           ProductCase{" Quillon", false}, ProductCase{"", false}));

TEST_F(DriverDiscovery, WithoutAnAcceptedDriverOurOwnIsRegisteredFromTheCurrentDirectory) {
    write_system_ini(Installed_Devices);
    accept_driver("Acme MPEG");
    VirtualInstallMCIDriver(panel);

    // The separator before the driver file is a backslash, even after a directory written with
    // slashes.
    const std::string d = program_dir + "\\";
    // The order matters as well: the installed key is probed first, and only after its refusal are
    // the versions and the two new keys traced.
    EXPECT_EQ(trace(), "VirtualInstallMCIDriver\n"
                       "open mpegvideo alias mcidrv \n"
                       "  Windows version 3.95\n  MS-DOS version 7.0\n"
                       "[MCI]DODEdevav=" + d + "TAVEN32.DRV CDI/VCD\n"
                       "[MCI]DUZIRadade=" + d + "TAVEN32.DRV\n");
    EXPECT_EQ(Direct_Driver, 1);
    char value[300];
    // Read back through the profile call, so the test sees the value as a program would and not
    // the raw text of the file.
    win::GetPrivateProfileString("MCI", "DODEdevav", "", value, sizeof value, "system.ini");
    EXPECT_EQ(std::string(value), d + "TAVEN32.DRV CDI/VCD");
    win::GetPrivateProfileString("MCI", "DUZIRadade", "", value, sizeof value, "system.ini");
    EXPECT_EQ(std::string(value), d + "TAVEN32.DRV");
    // The installed devices stay as they were.
    win::GetPrivateProfileString("MCI", "mpegvideo", "", value, sizeof value, "system.ini");
    EXPECT_EQ(std::string(value), "mpeg.drv");
    EXPECT_STREQ(Program_Directory, program_dir.c_str());
}

TEST_F(DriverDiscovery, AMissingSectionProbesNothing) {
    write_system_ini("[boot]\nshell=progman.exe\n");
    VirtualInstallMCIDriver(panel);
    EXPECT_TRUE(mci().log().empty());
    EXPECT_EQ(Direct_Driver, 1);
    // Scripted only now, because the first call had no key to probe and sent no commands.
    accept_driver();
    // Direct_Driver is 1 at this point, so type 13 leads to DUZIRadade, as in the third case of
    // ProbedKeys.
    EXPECT_EQ(OpenMCIDriver(panel, 13), 1);  // the key written just now
    EXPECT_THAT(mci().log(), ElementsAre("open DUZIRadade alias mcidrv ", "info mcidrv product"));
}

TEST_F(DriverDiscovery, TheRootDirectoryGetsNoSecondSeparator) {
    // The root already ends in a separator, so the file name follows it directly; any other
    // directory gets a backslash in between. TearDown goes back to the earlier directory.
    ASSERT_EQ(::chdir("/"), 0);
    write_system_ini("");
    VirtualInstallMCIDriver(panel);
    char value[300];
    win::GetPrivateProfileString("MCI", "DODEdevav", "", value, sizeof value, "system.ini");
    EXPECT_STREQ(value, "/TAVEN32.DRV CDI/VCD");
    win::GetPrivateProfileString("MCI", "DUZIRadade", "", value, sizeof value, "system.ini");
    EXPECT_STREQ(value, "/TAVEN32.DRV");
    EXPECT_STREQ(Program_Directory, "/");
}

TEST_F(DriverDiscovery, ADirectoryWithABlankIsQuotedSoTheDriverFileStaysOneWord) {
    const std::string dir = make_dir("my programs");
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    VirtualInstallMCIDriver(panel);
    char value[300];
    win::GetPrivateProfileString("MCI", "DODEdevav", "", value, sizeof value, "system.ini");
    // The closing quote comes before CDI/VCD, so the quotes hold the path alone and the words
    // after it stay separate.
    EXPECT_EQ(std::string(value), "\"" + dir + "\\TAVEN32.DRV\" CDI/VCD");
    win::GetPrivateProfileString("MCI", "DUZIRadade", "", value, sizeof value, "system.ini");
    EXPECT_EQ(std::string(value), "\"" + dir + "\\TAVEN32.DRV\"");
}

// kind is the type passed to OpenMCIDriver, direct the value given to Direct_Driver, and key the
// one entry that should then be opened.
struct KindCase {
    int16_t kind;
    int16_t direct;
    const char* key;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.key; }

class ProbedKeys : public DriverDiscovery, public ::testing::WithParamInterface<KindCase> {};

// The section holds a key for each of the four combinations, so choosing by type alone or by
// Direct_Driver alone would open a wrong one and show in the log.
TEST_P(ProbedKeys, OnlyKeysOfTheWantedTypeAreProbed) {
    write_system_ini("[MCI]\ncdaudio=mcicda.drv\nmpegvideo=a.drv\ncdivideo=b.drv\n"
                     "DODEdevav=/p\\TAVEN32.DRV CDI/VCD\nDUZIRadade=/p\\TAVEN32.DRV\n");
    Direct_Driver = GetParam().direct;
    accept_driver();
    EXPECT_EQ(OpenMCIDriver(panel, GetParam().kind), 1);
    const std::string open = std::string("open ") + GetParam().key + " alias mcidrv ";
    // No close follows the product check: an accepted driver stays open under the alias mcidrv for
    // the commands to come.
    EXPECT_THAT(mci().log(), ElementsAre(open, "info mcidrv product"));
    EXPECT_EQ(trace(), open + "<--- This Driver OK!\n");
    EXPECT_TRUE(plat::headless::boxes().empty());
    EXPECT_EQ(plat::headless::cursor(), plat::CursorKind::arrow);
}

// With Direct_Driver at 0, type 13 means mpegvideo and 12 cdivideo; at 1 the same types mean our
// own keys, DUZIRadade and DODEdevav.
INSTANTIATE_TEST_SUITE_P(, ProbedKeys,
                         ::testing::Values(KindCase{13, 0, "mpegvideo"}, KindCase{12, 0, "cdivideo"},
                                           KindCase{13, 1, "DUZIRadade"}, KindCase{12, 1, "DODEdevav"}));

TEST_F(DriverDiscovery, ARejectedDriverIsClosedAndTheNextMatchingKeyIsTried) {
    // The second key differs in case and has a 2 at its end, yet it counts as the same type.
    write_system_ini("[MCI]\nmpegvideo=a.drv\nMPEGVideo2=b.drv\n");
    accept_driver();
    // Put over the answer from accept_driver and used up by the first query, so the second key
    // gets the accepted product again.
    mci().on("info mcidrv product", "Acme MPEG", 0, 1);  // the first key's answer
    EXPECT_EQ(OpenMCIDriver(panel, 13), 1);
    EXPECT_THAT(mci().log(), ElementsAre("open mpegvideo alias mcidrv ", "info mcidrv product", "close mcidrv ",
                                         "open MPEGVideo2 alias mcidrv ", "info mcidrv product"));
    EXPECT_EQ(trace(), "open mpegvideo alias mcidrv  ---> XXXXX No Driver found\n"
                       "open MPEGVideo2 alias mcidrv <--- This Driver OK!\n");
}

TEST_F(DriverDiscovery, NoAcceptedDriverShowsTheBoxAndLeavesNothingOpen) {
    write_system_ini("[MCI]\nmpegvideo=a.drv\n");
    accept_driver("Acme MPEG");
    EXPECT_EQ(OpenMCIDriver(panel, 13), 0);
    // The refused driver is closed before the call gives up, so the alias is free for the next
    // attempt.
    EXPECT_EQ(mci().log().back(), "close mcidrv ");
    ASSERT_EQ(plat::headless::boxes().size(), 1u);
    EXPECT_EQ(plat::headless::boxes()[0].text, "Can't find driver or Driver is used by another program.");
    EXPECT_EQ(plat::headless::boxes()[0].caption, "ERROR");
    EXPECT_EQ(plat::headless::boxes()[0].flags, win::MB_ICONHAND);
    EXPECT_EQ(plat::headless::cursor(), plat::CursorKind::arrow);
}

TEST_F(DriverDiscovery, ARefusedOpenIsARejectedKeyWhateverInfoAnswers) {
    // "info" would answer from a device opened earlier under the same alias.
    write_system_ini("[MCI]\nmpegvideo=a.drv\n");
    accept_driver();
    // Only the open fails; the product query still gets an accepted name. The key is refused all
    // the same, so a good answer to info is not enough, and the close is sent even after the
    // failed open.
    mci().on("open mpegvideo ", "", win::MCIERR_DUPLICATE_ALIAS);
    EXPECT_EQ(OpenMCIDriver(panel, 13), 0);
    EXPECT_THAT(mci().log(), ElementsAre("open mpegvideo alias mcidrv ", "info mcidrv product", "close mcidrv "));
    EXPECT_EQ(plat::headless::boxes().size(), 1u);
}

TEST_F(DriverDiscovery, WhatIsOpenIsClosedFirst) {
    write_system_ini("[MCI]\nmpegvideo=a.drv\n");
    accept_driver();
    // Set by hand, with no file behind it: the flag alone is enough for the stop and close to be
    // sent ahead of the new open.
    File_Loaded = 1;
    EXPECT_EQ(OpenMCIDriver(panel, 13), 1);
    EXPECT_THAT(mci().log(), ElementsAre("stop mcidrv ", "close mcidrv ", "open mpegvideo alias mcidrv ",
                                         "info mcidrv product"));
    EXPECT_EQ(File_Loaded, 0);
}

}  // namespace
}  // namespace vtest
