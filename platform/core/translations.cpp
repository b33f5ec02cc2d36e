// The program's own messages through gettext, catalogue "vornet".
#include <libintl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/i18n.h"
#include "platform/module.h"

#ifndef VORNET_LOCALEDIR_FROM_BINDIR
#define VORNET_LOCALEDIR_FROM_BINDIR "../share/locale"
#endif
#ifndef VORNET_LOCALEDIR
#define VORNET_LOCALEDIR "/usr/share/locale"
#endif

namespace plat {
namespace {

constexpr const char* kDomain = "vornet";

bool is_directory(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void init_translations() {
    // LC_MESSAGES alone: a German LC_NUMERIC would write "1,5" into the JSON and the settings.
    std::setlocale(LC_MESSAGES, "");
    // The catalogues beside the program (a build tree or a moved installed tree) come first.
    const std::string beside = executable_directory() + "/" VORNET_LOCALEDIR_FROM_BINDIR;
    bindtextdomain(kDomain, is_directory(beside) ? beside.c_str() : VORNET_LOCALEDIR);
    // The character classes stay C's, so the text is asked for in UTF-8 by name.
    bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* translate(const char* text) { return dgettext(kDomain, text); }

std::string formatted(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

std::string fill_values(std::string_view text, const std::string* values, std::size_t count) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}' && next < count) {
            out += values[next++];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace plat
