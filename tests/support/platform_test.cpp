/*
 * Installs the headless backend before a test and points VORNET_WINDIR at a directory made for it,
 * which is deleted afterwards.
 */
#include "tests/support/platform_test.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vtest {

void PlatformTest::SetUp() {
    plat::headless::install();
    // mkdtemp overwrites the six X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/vornet-test-XXXXXX";
    const char* d = mkdtemp(tmpl);
    windir = d ? d : "/tmp";
    setenv("VORNET_WINDIR", windir.c_str(), 1);
}

void PlatformTest::TearDown() {
    std::error_code ec;
    std::filesystem::remove_all(windir, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace vtest
