// skingen: draws the skin bitmaps, the start-up picture and the icon, and writes them as 8-bit
// bottom-up BMP files under a resources folder:
//
//   skingen [--out RESOURCES_DIR] [--fonts FONT_DIR]
//
// RESOURCES_DIR gets bitmaps/<id>.bmp for every skin bitmap and 213, and icons/201.bmp.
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
#include "skin_table.h"
#include "splash.h"

namespace {

using namespace skingen;

std::vector<Colour8> skin_table() {
    const auto& c = skin_colours();
    return {c.begin(), c.end()};
}

bool save(const std::filesystem::path& path, const IndexedImage& img, const std::vector<Colour8>& table) {
    std::string err = write_file(path.string(), encode_bmp(img, table));
    if (!err.empty()) {
        std::fprintf(stderr, "skingen: %s\n", err.c_str());
        return false;
    }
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
    std::fprintf(stderr, "usage: skingen [--out RESOURCES_DIR] [--fonts FONT_DIR]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "resources";
    std::filesystem::path fonts_dir = "/usr/share/fonts/truetype/dejavu";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--fonts" && i + 1 < argc) fonts_dir = argv[++i];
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

    std::printf("skingen: wrote %d files under %s\n", written, out.string().c_str());
    return 0;
}
