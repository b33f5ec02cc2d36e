// The desktop's scale: which setting wins, and what each value gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop_scale.h"

namespace {

// Checks how a whole-number scale is chosen from three sources, and how the dots per inch, the
// last of them, are read from two desktop formats. The first test runs a table through
// plat::desktop_scale, where null or nullopt stands for a setting that is absent. The readers get
// made-up input: lines of text for the resources, and for the settings manager a byte buffer built
// here in either byte order.
struct Case {
    const char* vornet;
    const char* gdk;
    std::optional<double> dpi;
    int scale;
};

TEST(DesktopScale, OwnSettingBeforeTheToolkitsBeforeTheDotsPerInch) {
    // Dots per inch count in whole steps of 96, held between 1 and plat::kMaxScale: 191.9 gives 1,
    // 192 gives 2, 287 still 2. A valid setting wins even when it is the smaller, as "1" does over
    // 192.
    const Case cases[] = {
        {nullptr, nullptr, std::nullopt, 1},
        {nullptr, nullptr, 96.0, 1},
        {nullptr, nullptr, 191.9, 1},
        {nullptr, nullptr, 192.0, 2},
        {nullptr, nullptr, 287.0, 2},
        {nullptr, nullptr, 288.0, 3},
        {nullptr, nullptr, 72.0, 1},
        {nullptr, nullptr, 100000.0, plat::kMaxScale},
        {nullptr, "2", 96.0, 2},
        {nullptr, "1", 288.0, 1},
        {"3", "2", 96.0, 3},
        {"1", "2", 192.0, 1},
        // Not a whole number from 1 up: passed over for the next setting.
        {"0", "2", std::nullopt, 2},
        {"2x", nullptr, 192.0, 2},
        {"", "", 288.0, 3},
        {"-2", "abc", std::nullopt, 1},
        {"99", nullptr, std::nullopt, 1},
        {nullptr, "1.5", 192.0, 2},
    };
    for (const Case& c : cases) {
        plat::ScaleSources s;
        s.vornet_scale = c.vornet;
        s.gdk_scale = c.gdk;
        s.xft_dpi = c.dpi;
        EXPECT_EQ(plat::desktop_scale(s), c.scale)
            << "VORNET_SCALE=" << (c.vornet ? c.vornet : "(unset)") << " GDK_SCALE=" << (c.gdk ? c.gdk : "(unset)")
            << " dpi=" << (c.dpi ? *c.dpi : 0.0);
    }
}

TEST(DesktopScale, DotsPerInchFromTheResources) {
    EXPECT_EQ(plat::dpi_in_resources("Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"), 192.0);
    EXPECT_EQ(plat::dpi_in_resources("Xft.dpi: 144.5"), 144.5) << "the last line needs no line end";
    // A value that is no number gives none, and the line for *dpi does not stand in for it.
    EXPECT_EQ(plat::dpi_in_resources("*dpi:\t192\nXft.dpi:\tmany\n"), std::nullopt);
    EXPECT_EQ(plat::dpi_in_resources("Xft.dpix:\t192\n"), std::nullopt);
    EXPECT_EQ(plat::dpi_in_resources(nullptr), std::nullopt);
}

// Settings as an XSETTINGS manager writes them, in either byte order.
std::vector<unsigned char> xsettings(bool msb, int dpi_times_1024, bool truncate = false) {
    std::vector<unsigned char> d;
    // Writes v in the chosen order: card(3, 4) gives 0 0 0 3 with msb and 3 0 0 0 without.
    const auto card = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (msb ? bytes - 1 - i : i);
            d.push_back(static_cast<unsigned char>(v >> shift));
        }
    };
    // The length counts the characters alone; zeros then fill up to a multiple of 4, so the 13 of
    // Net/ThemeName take 16 bytes.
    const auto name = [&](const std::string& n) {
        card(static_cast<std::uint32_t>(n.size()), 2);
        d.insert(d.end(), n.begin(), n.end());
        while (d.size() % 4) d.push_back(0);
    };
    d = {static_cast<unsigned char>(msb ? 1 : 0), 0, 0, 0};
    card(7, 4);  // serial
    card(3, 4);  // settings
    // A string, a colour, then the integer asked for.
    d.push_back(1), d.push_back(0), name("Net/ThemeName"), card(0, 4), card(5, 4);
    // The length above says 5 but the value fills 8 bytes, which a reader must step over to find
    // the next setting. The explicit 8 keeps the zeros that a plain C string would drop.
    for (char c : std::string("Adw\0\0\0\0\0", 8)) d.push_back(static_cast<unsigned char>(c));
    d.push_back(2), d.push_back(0), name("Gtk/Colour"), card(0, 4), card(0, 4), card(0, 4);
    d.push_back(0), d.push_back(0), name("Xft/DPI"), card(0, 4), card(static_cast<std::uint32_t>(dpi_times_1024), 4);
    // Leaves two of the last value's four bytes.
    if (truncate) d.resize(d.size() - 2);
    return d;
}

TEST(DesktopScale, DotsPerInchFromTheSettingsManager) {
    for (bool msb : {false, true}) {
        const auto d = xsettings(msb, 192 * 1024);
        EXPECT_EQ(plat::dpi_in_xsettings(d.data(), d.size()), 192.0) << "byte order " << msb;
        const auto cut = xsettings(msb, 192 * 1024, true);
        EXPECT_EQ(plat::dpi_in_xsettings(cut.data(), cut.size()), std::nullopt) << "a value cut short is none";
    }
    const auto none = xsettings(false, 0);
    EXPECT_EQ(plat::dpi_in_xsettings(none.data(), none.size()), std::nullopt);
    EXPECT_EQ(plat::dpi_in_xsettings(nullptr, 0), std::nullopt);
}

}  // namespace
