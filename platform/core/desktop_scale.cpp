#include "platform/desktop_scale.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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

// Xft.dpi in the resource text the server keeps for clients ("Xft.dpi:\t192" a line).
std::optional<double> dpi_in_resources(const char* text) {
    if (!text) return std::nullopt;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        constexpr std::string_view key = "Xft.dpi:";
        if (line.substr(0, key.size()) != key) continue;
        const std::string value(line.substr(key.size()));
        char* stop = nullptr;
        const double dpi = std::strtod(value.c_str(), &stop);
        if (stop != value.c_str() && dpi > 0) return dpi;
    }
    return std::nullopt;
}

// Xft/DPI (an integer, dots per inch times 1024) in the settings an XSETTINGS manager publishes:
// a byte order, a serial, a count, then per setting its type, name, serial and value.
std::optional<double> dpi_in_xsettings(const unsigned char* data, std::size_t size) {
    if (size < 12) return std::nullopt;
    const bool msb = data[0] == 1;
    auto card = [&](std::size_t at, int bytes) -> std::uint32_t {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t b = data[at + (msb ? i : bytes - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    };
    const auto pad4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
    const std::uint32_t count = card(8, 4);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count && at + 4 <= size; ++i) {
        const unsigned type = data[at];
        const std::size_t name_len = card(at + 2, 2);
        const std::size_t name_at = at + 4;
        at = name_at + pad4(name_len) + 4;  // the name, then the setting's serial
        if (at > size) break;
        const std::string_view name(reinterpret_cast<const char*>(data + name_at), name_len);
        if (type == 0) {  // an integer
            if (at + 4 > size) break;
            const auto value = static_cast<std::int32_t>(card(at, 4));
            if (name == "Xft/DPI" && value > 0) return value / 1024.0;
            at += 4;
        } else if (type == 1) {  // a string
            if (at + 4 > size) break;
            at += 4 + pad4(card(at, 4));
        } else if (type == 2) {  // a colour
            at += 8;
        } else {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace plat
