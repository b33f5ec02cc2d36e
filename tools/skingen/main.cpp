// skingen: draws the skin bitmaps, the start-up picture and the icon, and writes them as 8-bit
// bottom-up BMP files under a resources folder:
//
//   skingen [--out RESOURCES_DIR] [--fonts FONT_DIR] [--icons ICONS_DIR]
//
// RESOURCES_DIR gets bitmaps/<id>.bmp for every skin bitmap and 213, icons/201.bmp, and
// icons/250.bmp (the program icon at 64 x 64 with transparency, for the windows' icon on the
// desktop). ICONS_DIR gets the desktop's icon theme files: hicolor/<n>x<n>/apps/vornet.png and
// hicolor/scalable/apps/vornet.svg.
// The output depends only on this program and the fonts, so running it again changes nothing.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bmp.h"
#include "font.h"
#include "icon.h"
#include "palette.h"
#include "panel.h"
#include "rgba.h"
#include "skin_table.h"
#include "splash.h"

namespace {

using namespace skingen;

std::vector<Colour8> skin_table() {
    const auto& c = skin_colours();
    return {c.begin(), c.end()};
}

bool save_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::string err = bytes.empty() ? "cannot encode " + path.string() : write_file(path.string(), bytes);
    if (!err.empty()) {
        std::fprintf(stderr, "skingen: %s\n", err.c_str());
        return false;
    }
    return true;
}

bool save(const std::filesystem::path& path, const IndexedImage& img, const std::vector<Colour8>& table) {
    return save_bytes(path, encode_bmp(img, table));
}

constexpr int kWindowIconId = 250;
constexpr int kWindowIconSize = 64;
constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon theme files; false (with the reason on standard error) when one cannot be written.
bool save_theme_icons(const std::filesystem::path& dir, int& written) {
    std::error_code ec;
    for (int n : kThemeSizes) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        std::filesystem::create_directories(dir / "hicolor" / size / "apps", ec);
        if (ec || !save_bytes(dir / "hicolor" / size / "apps" / "vornet.png", encode_png(draw_icon_rgba(n)))) return false;
        ++written;
    }
    std::filesystem::create_directories(dir / "hicolor" / "scalable" / "apps", ec);
    const std::string svg = icon_svg();
    if (ec || !save_bytes(dir / "hicolor" / "scalable" / "apps" / "vornet.svg", {svg.begin(), svg.end()})) return false;
    ++written;
    return true;
}

// The knob's colour table holds the skin colours back to front.
bool save_knob(const std::filesystem::path& path) {
    std::vector<Colour8> table = skin_table();
    IndexedImage img = quantise_positional(draw_knob(), table, 0.0f);
    const uint8_t last = static_cast<uint8_t>(table.size() - 1);
    for (uint8_t& p : img.pixels) p = static_cast<uint8_t>(last - p);
    std::vector<Colour8> reversed(table.rbegin(), table.rend());
    return save(path, img, reversed);
}

int usage() {
    std::fprintf(stderr, "usage: skingen [--out RESOURCES_DIR] [--fonts FONT_DIR] [--icons ICONS_DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "resources";
    std::filesystem::path fonts_dir = "/usr/share/fonts/truetype/dejavu";
    std::filesystem::path icons_dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--fonts" && i + 1 < argc) fonts_dir = argv[++i];
        else if (a == "--icons" && i + 1 < argc) icons_dir = argv[++i];
        else return usage();
    }

    std::string err;
    auto bold = Font::open((fonts_dir / "DejaVuSans-Bold.ttf").string(), err);
    auto regular = bold ? Font::open((fonts_dir / "DejaVuSans.ttf").string(), err) : nullptr;
    if (!regular) {
        std::fprintf(stderr, "skingen: %s\n", err.c_str());
        return 1;
    }

    std::error_code ec;
    std::filesystem::create_directories(out / "bitmaps", ec);
    std::filesystem::create_directories(out / "icons", ec);
    if (ec) {
        std::fprintf(stderr, "skingen: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }

    const std::vector<Colour8> table = skin_table();
    const Fonts fonts{bold.get()};
    std::map<PanelState, IndexedImage> panels;
    int written = 0;
    for (const SkinBitmap& b : skin_bitmaps()) {
        auto it = panels.find(b.state);
        if (it == panels.end())
            it = panels.emplace(b.state, quantise_positional(draw_panel(b.state, fonts), table, kPanelDither)).first;
        if (!save(out / "bitmaps" / (std::to_string(b.id) + ".bmp"), it->second.crop(b.x, b.y, b.width, b.height),
                  table))
            return 1;
        ++written;
    }
    if (!save_knob(out / "bitmaps" / (std::to_string(kKnobId) + ".bmp"))) return 1;
    ++written;

    Image splash = draw_splash({bold.get(), regular.get()});
    std::vector<Colour8> splash_table = median_cut(splash, kSplashColours);
    if (!save(out / "bitmaps" / "213.bmp", quantise_diffused(splash, splash_table), splash_table)) return 1;
    ++written;

    if (!save(out / "icons" / "201.bmp", quantise_positional(draw_icon(), table, 0.0f), table)) return 1;
    ++written;
    if (!save_bytes(out / "icons" / (std::to_string(kWindowIconId) + ".bmp"),
                    encode_bmp32(draw_icon_rgba(kWindowIconSize))))
        return 1;
    ++written;
    if (!icons_dir.empty() && !save_theme_icons(icons_dir, written)) return 1;

    std::printf("skingen: wrote %d files under %s\n", written, out.string().c_str());
    return 0;
}
