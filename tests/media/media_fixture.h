// The fixture of the media tests: a fresh platform and player state, a control panel window, the
// scripted MCI device, and a program directory of the test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/support/platform_test.h"
#include "tests/support/scripted_mci.h"

namespace vtest {

class MediaTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedMci& mci() { return *mci_; }
    // system.ini in the test's Windows directory.
    void write_system_ini(const std::string& text);
    std::string system_ini() const;
    // A directory under the test's temporary directory (made with its parents).
    std::string make_dir(const std::string& name);
    // An empty file (made with its directory).
    std::string make_file(const std::string& path);
    // The executable as GetModuleFileName reports it: `dir`/vornet.
    void set_program_directory(const std::string& dir);
    static std::string current_directory();
    // A driver whose product we accept, for every "info mcidrv product".
    void accept_driver(const std::string& product = "Quillon MPEG driver 2.0");
    // A Video CD 2.0 disc with playback control in drive D: (its first list plays track 2), the
    // CD-ROM layer started over it.
    void insert_vcd20();

    win::HWND panel = 0;
    std::string program_dir;

private:
    std::unique_ptr<ScriptedMci> mci_;
    std::string saved_cwd_;
};

std::vector<std::string> lines_of(const std::string& text);
// A text as a plain name for a test case: letters and digits, every run of others one '_'.
std::string case_name(const std::string& text);

}  // namespace vtest
