// The base of tests on the headless backend: a fresh platform (and player state) for each test,
// the trace read in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/backends/headless/headless.h"
#include "platform/trace.h"

namespace vtest {

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static std::string trace() { return plat::trace_text(); }
    static void clear_trace() { plat::trace_clear(); }
    // A fresh Windows directory for system.ini and quillon.ini.
    std::string windir;
};

// Reads a whole file ("" when it cannot be read).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

}  // namespace vtest
