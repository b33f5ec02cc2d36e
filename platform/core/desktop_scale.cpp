#include "platform/desktop_scale.h"

#include <cstdlib>

namespace plat {
namespace {

std::optional<int> whole_scale(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n < 1 || n > kMaxScale) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace

int desktop_scale(const ScaleSources& s) {
    if (auto n = whole_scale(s.vornet_scale)) return *n;
    if (auto n = whole_scale(s.gdk_scale)) return *n;
    if (s.xft_dpi && *s.xft_dpi >= 96.0) {
        const int n = static_cast<int>(*s.xft_dpi / 96.0);
        return n > kMaxScale ? kMaxScale : n;
    }
    return 1;
}

}  // namespace plat
