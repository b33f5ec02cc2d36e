// The font file through fontconfig, so the player finds DejaVu Sans wherever the system keeps
// it. A match of another family is refused: its metrics would move every text of the panel.
#include "platform/core/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <memory>

namespace plat {
namespace {

constexpr const char* kFamily = "DejaVu Sans";

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

std::string lookup(bool bold) {
    if (!FcInit()) return "";
    Pattern want(FcPatternCreate());
    if (!want) return "";
    FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
    FcPatternAddInteger(want.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, want.get(), FcMatchPattern);
    FcDefaultSubstitute(want.get());
    FcResult result = FcResultNoMatch;
    Pattern got(FcFontMatch(nullptr, want.get(), &result));
    if (!got || result != FcResultMatch) return "";
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(got.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(family), kFamily) != 0)
        return "";
    if (FcPatternGetString(got.get(), FC_FILE, 0, &file) != FcResultMatch) return "";
    return reinterpret_cast<const char*>(file);
}

}  // namespace

std::string find_font_file(bool bold) {
    static const std::string regular = lookup(false);
    static const std::string heavy = lookup(true);
    return bold ? heavy : regular;
}

}  // namespace plat
