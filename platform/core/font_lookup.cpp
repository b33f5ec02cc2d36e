// The font file through fontconfig, so the player finds DejaVu Sans wherever the system keeps
// it. A match of another family is refused: its metrics would move every text of the panel.
#include "platform/core/font_lookup.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace plat {
namespace {

constexpr const char* kFamily = "DejaVu Sans";

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

struct ConfigFree {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// Both weights in one pass over a configuration of our own, released after: the library's
// default configuration would stay behind for the program's life.
struct Faces {
    std::string regular, bold;
};

std::string match(FcConfig* config, bool bold) {
    Pattern want(FcPatternCreate());
    if (!want) return "";
    FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddInteger(want.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());
    FcResult result = FcResultNoMatch;
    Pattern got(FcFontMatch(config, want.get(), &result));
    if (!got || result != FcResultMatch) return "";
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(got.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(family), kFamily) != 0)
        return "";
    if (FcPatternGetString(got.get(), FC_FILE, 0, &file) != FcResultMatch) return "";
    return reinterpret_cast<const char*>(file);
}

// Where the distributions put the two files. They are looked for there first: reading
// fontconfig's configuration costs some 4 ms at every start.
constexpr const char* kUsualFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu-sans-fonts",
                                         "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF"};

Faces in_usual_folder() {
    for (const char* folder : kUsualFolders) {
        Faces f{std::string(folder) + "/DejaVuSans.ttf", std::string(folder) + "/DejaVuSans-Bold.ttf"};
        if (access(f.regular.c_str(), R_OK) == 0 && access(f.bold.c_str(), R_OK) == 0) return f;
    }
    return {};
}

Faces lookup() {
    if (Faces usual = in_usual_folder(); !usual.regular.empty()) return usual;
    std::unique_ptr<FcConfig, ConfigFree> config(FcInitLoadConfigAndFonts());
    if (!config) return {};
    return {match(config.get(), false), match(config.get(), true)};
}

}  // namespace

std::string find_font_file(bool bold) {
    static const Faces faces = lookup();
    return bold ? faces.bold : faces.regular;
}

}  // namespace plat
