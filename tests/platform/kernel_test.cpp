// Kernel services the player leans on: the bounded wsprintf, the version word, the module path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/trace.h"
#include "platform/win.h"

using namespace win;

// Pins down three kernel services by their exact results. A text that does not fit its buffer
// leaves an empty string and a failure value, -1 from wsprintf and 0 from GetModuleFileName; one
// that fits returns its length without the terminator.
TEST(Kernel, WsprintfRefusesWhatDoesNotFitInsteadOfCuttingIt) {
    char small[8];
    // Seven digits and the terminator fill the 8 bytes exactly; one digit more is refused.
    EXPECT_EQ(wsprintf(small, "%d", 1234567), 7);
    EXPECT_STREQ(small, "1234567");
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(wsprintf(small, "%d", 12345678), -1);
    EXPECT_STREQ(small, "") << "a cut number would be another number";
    char buffer[256];
    const std::string path(300, 'a');
    EXPECT_EQ(wsprintf(buffer, "load mcidrv %s ", path.c_str()), -1);
    EXPECT_STREQ(buffer, "");
}

TEST(Kernel, VersionIsWindows395OnDos70) {
    const DWORD v = GetVersion();
    // Major versions and minor versions sit in separate bytes, Windows in the low word and DOS in
    // the high one: 0x07005F03.
    EXPECT_EQ(v & 0xFF, 3u);
    EXPECT_EQ((v >> 8) & 0xFF, 95u);
    EXPECT_EQ((v >> 24) & 0xFF, 7u);
    EXPECT_EQ((v >> 16) & 0xFF, 0u);
}

TEST(Kernel, ModuleFileNameFailsWhenItDoesNotFit) {
    plat::set_module_path("/opt/vornet/bin/vornet");
    char name[256];
    EXPECT_EQ(GetModuleFileName(1, name, sizeof name), 22);
    EXPECT_STREQ(name, "/opt/vornet/bin/vornet");
    char tiny[10];
    EXPECT_EQ(GetModuleFileName(1, tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "");
    plat::set_module_path("");
}
