// Profile files: round trips, deletion, the key list, refused line breaks, bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

// Writes ini entries through the profile calls and checks them both by reading them back and by
// comparing the bytes on disk. The calls get a bare file name and find it in the test's Windows
// directory; path builds the full name of that same file for direct access. A refused or failed
// write must return false, and a read that finds nothing usable must give the caller's default.
class ProfileTest : public vtest::PlatformTest {
protected:
    std::string path(const char* name) const { return windir + "/" + name; }
    // The default "none" is a value that no test writes, so it marks a key that is not there.
    std::string read(const char* section, const char* key, const char* def = "none") {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, "test.ini");
        return buf;
    }
};

TEST_F(ProfileTest, WriteReadReplaceAndDelete) {
    EXPECT_TRUE(WritePrivateProfileString("Control Pannel", "Initial Position X", "200", "test.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Control Pannel", "Initial Position Y", "150", "test.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Other", "k", "v", "test.ini"));
    // Section and key are found without regard to case.
    EXPECT_EQ(GetPrivateProfileInt("control pannel", "INITIAL POSITION X", 30000, "test.ini"), 200u);
    EXPECT_TRUE(WritePrivateProfileString("Control Pannel", "Initial Position X", "-20", "test.ini"));
    // A panel saved partly off the left edge reads back negative.
    EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("Control Pannel", "Initial Position X", 30000, "test.ini")), -20);
    // A null value removes the whole line; an empty value is not left behind.
    EXPECT_TRUE(WritePrivateProfileString("Control Pannel", "Initial Position Y", nullptr, "test.ini"));
    EXPECT_EQ(read("Control Pannel", "Initial Position Y"), "none");
    EXPECT_EQ(read("Other", "k"), "v");
    // The replaced key keeps its place, and lines end in CR LF.
    EXPECT_EQ(vtest::read_file(path("test.ini")), "[Control Pannel]\r\nInitial Position X=-20\r\n[Other]\r\nk=v\r\n");
    EXPECT_FALSE(std::filesystem::exists(path("test.ini.tmp")));
}

TEST_F(ProfileTest, KeyListIsZeroSeparatedOrTheDefault) {
    WritePrivateProfileString("MCI", "mpegvideo", "a.drv", "test.ini");
    WritePrivateProfileString("MCI", "cdaudio", "b.drv", "test.ini");
    char buf[64];
    // Filled with x so that a byte written past the end of the list would show.
    std::memset(buf, 'x', sizeof buf);
    int n = GetPrivateProfileString("MCI", nullptr, "123", buf, sizeof buf, "test.ini");
    // The names with their zeros take 10 and 8 bytes, and one more zero closes the list: 19 bytes,
    // then an untouched x. The count returned leaves out the closing zero, hence 18.
    EXPECT_EQ(std::string(buf, 20), std::string("mpegvideo\0cdaudio\0\0", 19) + 'x');
    EXPECT_EQ(n, 18);
    n = GetPrivateProfileString("Nope", nullptr, "123", buf, sizeof buf, "test.ini");
    // The default gets the same double zero, so a caller walking the list stops there too.
    EXPECT_EQ(std::string(buf, 5), std::string("123\0\0", 5));
}

TEST_F(ProfileTest, LineBreaksAreRefusedAndChangeNothing) {
    WritePrivateProfileString("S", "k", "v", "test.ini");
    const std::string before = vtest::read_file(path("test.ini"));
    // Written as it stands, this value would open a second section; a break in the key or the
    // section name could do the same.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v\n[MCI]\nx=y", "test.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S", "k\r\nz", "v", "test.ini"));
    EXPECT_FALSE(WritePrivateProfileString("S]\n[T", "k", "v", "test.ini"));
    EXPECT_EQ(vtest::read_file(path("test.ini")), before);
}

TEST_F(ProfileTest, MissingOrGarbledFilesGiveTheDefaults) {
    EXPECT_EQ(GetPrivateProfileInt("Control Pannel", "Initial Position X", 30000, "absent.ini"), 30000u);
    // The length is given because the text holds zeros that would otherwise end it early.
    vtest::write_file(path("bad.ini"), std::string("\x01\xff[Control Pannel\nInitial Position X=abc\n\0\0", 44));
    EXPECT_EQ(GetPrivateProfileInt("Control Pannel", "Initial Position X", 30000, "bad.ini"), 30000u);
    vtest::write_file(path("bad2.ini"), "[Control Pannel]\nInitial Position X=zz\n");
    // A value that is no number gives the default, not 0.
    EXPECT_EQ(GetPrivateProfileInt("Control Pannel", "Initial Position X", 30000, "bad2.ini"), 30000u);
}

TEST_F(ProfileTest, TheWindowsDirectoryIsMadeOnFirstWrite) {
    // Changed after SetUp, so the directory has to be looked up at the call; two levels of it are
    // missing.
    setenv("VORNET_WINDIR", (windir + "/deeper/still").c_str(), 1);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", "system.ini"));
    EXPECT_TRUE(std::filesystem::exists(windir + "/deeper/still/system.ini"));
}

TEST_F(ProfileTest, AnUnwritableDirectoryFailsTheWrite) {
    // Nobody can create a directory under /proc, not even root, so the write fails for whichever
    // user runs the test.
    setenv("VORNET_WINDIR", "/proc/vornet-cannot-be-here", 1);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "system.ini"));
}

}  // namespace
