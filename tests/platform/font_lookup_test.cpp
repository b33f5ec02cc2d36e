// The panel's typeface is found through fontconfig: DejaVu Sans, book and bold, whose files the
// pixel tests of the panel were drawn with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/font_lookup.h"

namespace {

TEST(FontLookup, FindsDejaVuSansBookAndBold) {
    struct Case {
        bool bold;
        const char* file;
    };
    for (const Case& c : {Case{false, "DejaVuSans.ttf"}, Case{true, "DejaVuSans-Bold.ttf"}}) {
        const std::string path = plat::find_font_file(c.bold);
        EXPECT_EQ(std::filesystem::path(path).filename(), c.file) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
}

}  // namespace
