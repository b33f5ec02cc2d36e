// Files that are not what they seem: a FIFO, a device or a directory named where a file is
// wanted is refused at once (nothing waits for a writer), with the plain reason; outside text in
// an error line is written out so the line stays one line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/mmio.h"
#include "platform/text_safety.h"
#include "platform/win.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

TEST(Printable, ControlBytesAndBrokenUtf8AreWrittenOut) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : {
             Case{"clip.mpg", "clip.mpg"},
             Case{"two\nlines", "two\\nlines"},
             Case{"\x1b[31mred\x1b[0m", "\\e[31mred\\e[0m"},
             Case{"tab\there\r", "tab\\there\\r"},
             Case{std::string("nul\0byte", 8), "nul\\x00byte"},
             Case{"bell\x07 del\x7f", "bell\\x07 del\\x7F"},
             Case{"back\\slash", "back\\\\slash"},
             Case{"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},      // UTF-8 stays
             Case{"c1 \xc2\x9b" "31m", "c1 \\xC2\\x9B31m"},                       // a C1 control (CSI)
             Case{"cut \xe2\x82", "cut \\xE2\\x82"},                               // a sequence cut short
             Case{"latin1 \xe9t\xe9", "latin1 \\xE9t\\xE9"},
             Case{"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
         }) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(plat::printable(c.in), c.out);
    }
}

class NotAFileTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        dir = windir + "/files";
        std::filesystem::create_directories(dir + "/folder.mpg");
        vtest::write_file(dir + "/clip.mpg", std::string(4096, '\0'));
        ASSERT_EQ(::mkfifo((dir + "/fifo.mpg").c_str(), 0600), 0);
    }
    std::string dir;
};

TEST_F(NotAFileTest, EachIsRefusedAtOnceWithItsReason) {
    struct Case {
        std::string path, reason;
    };
    for (const Case& c : {
             Case{dir + "/clip.mpg", ""},
             Case{dir + "/missing.mpg", "no such file"},
             Case{dir + "/folder.mpg", "is a directory"},
             Case{dir + "/fifo.mpg", "is not a regular file"},
             Case{"/dev/zero", "is not a regular file"},
             Case{dir + "/clip.mpg/inside.mpg", "a part of the path is not a folder"},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(plat::unreadable_file_reason(c.path), c.reason);
        // The multimedia file calls open only the regular file, and never wait on the FIFO.
        const HMMIO h = mmioOpen(c.path.c_str(), nullptr, MMIO_READ);
        EXPECT_EQ(h != 0, c.reason.empty());
        if (h) mmioClose(h, 0);
        FILESTAT st;
        const bool exists_as_file_or_folder = c.reason.empty() || c.reason == "is a directory";
        EXPECT_EQ(win::stat(c.path.c_str(), &st) == 0, exists_as_file_or_folder);
    }
}

TEST_F(NotAFileTest, TheMpegDriverRefusesAFifoWithoutWaitingForAWriter) {
    const std::string drv = windir + "/TAVEN32.DRV";
    vtest::write_file(drv, "driver");
    WritePrivateProfileString("MCI", "DUZIRadade", drv.c_str(), "system.ini");
    ASSERT_EQ(mciSendString("open DUZIRadade alias mcidrv ", nullptr, 0, 0), 0u);
    for (const std::string& name : {"fifo.mpg", "folder.mpg"}) {
        SCOPED_TRACE(name);
        const std::string command = "load mcidrv " + dir + "/" + name + " ";
        EXPECT_NE(mciSendString(command.c_str(), nullptr, 0, 0), 0u);
    }
    mciSendString("close mcidrv ", nullptr, 0, 0);
}

}  // namespace
