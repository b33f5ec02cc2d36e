// Escaping of outside text for error lines, and the reason a path is not a readable file.
#include "platform/text_safety.h"
#include "platform/i18n.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat {
namespace {

void hex(std::string& out, unsigned char c) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
}

// The length of the valid UTF-8 sequence at `s` (1..4), or 0 when it is not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    if (n == 3 && ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0))) return 0;  // overlong, surrogate
    if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))) return 0;
    if (n == 2 && c == 0xC2 && b(i + 1) < 0xA0) return 0;  // U+0080..U+009F: C1 controls
    return n;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\') out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        switch (c) {
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            case 0x1B: out += "\\e"; ++i; continue;
            default: break;
        }
        if (c >= 0x80) {
            if (std::size_t n = utf8_length(text, i)) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        hex(out, c);
        ++i;
    }
    return out;
}

std::string unreadable_file_reason(const std::string& path) {
    if (path.empty()) return _("empty file name");
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return _("no such file");
        if (errno == ENOTDIR) return _("a part of the path is not a folder");
        return std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return _("is a directory");
    if (!S_ISREG(st.st_mode)) return _("is not a regular file");
    // Opened without waiting, in case the name was swapped for a FIFO in the meantime.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? _("permission denied") : std::strerror(errno);
    ::close(fd);
    return {};
}

}  // namespace plat
