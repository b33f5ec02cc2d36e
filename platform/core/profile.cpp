// Private profile files (system.ini, quillon.ini). Reading never fails: what cannot be read gives
// the defaults. Writing rewrites the whole file through a temporary file and a rename, so a crash
// never leaves half a file; other lines of the file are kept as they were.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "platform/text.h"
#include "platform/win.h"

namespace plat {
namespace {

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

std::string profile_path(const char* file) {
    std::string f = file ? file : "";
    if (f.find('/') != std::string::npos) return f;
    return windows_directory() + "/" + f;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "[name]" gives name; anything else an empty optional.
bool section_name(const std::string& line, std::string& name) {
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    std::size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

bool key_value(const std::string& line, std::string& key, std::string& value) {
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return !key.empty();
}

struct Lookup {
    bool section_found = false;
    bool key_found = false;
    std::string value;
    std::vector<std::string> keys;
};

Lookup lookup(const char* file, const char* section, const char* key) {
    Lookup r;
    const std::string want_section = lower(section ? section : "");
    const std::string want_key = key ? lower(key) : std::string();
    bool in = false;
    for (const auto& line : read_lines(profile_path(file))) {
        std::string name, k, v;
        if (section_name(line, name)) {
            in = lower(name) == want_section;
            if (in) r.section_found = true;
            continue;
        }
        if (!in || !key_value(line, k, v)) continue;
        if (!key) {
            r.keys.push_back(k);
        } else if (!r.key_found && lower(k) == want_key) {
            r.key_found = true;
            r.value = v;
        }
    }
    return r;
}

bool has_line_break(const char* s) { return s && std::strpbrk(s, "\r\n"); }

bool make_directories(const std::string& dir) {
    std::string partial;
    std::stringstream ss(dir);
    std::string part;
    if (!dir.empty() && dir[0] == '/') partial = "/";
    while (std::getline(ss, part, '/')) {
        if (part.empty()) continue;
        partial += part + "/";
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool write_atomically(const std::string& path, const std::vector<std::string>& lines) {
    const std::string dir = path.substr(0, path.find_last_of('/'));
    if (!make_directories(dir)) return false;
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const auto& l : lines) out << l << "\r\n";
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void say_unwritable(const std::string& path) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "vornet: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
}

}  // namespace
}  // namespace plat

namespace win {

UINT GetPrivateProfileInt(const char* section, const char* key, int nDefault, const char* file) {
    plat::Lookup r = plat::lookup(file, section, key);
    if (!r.key_found) return static_cast<UINT>(nDefault);
    const char* s = r.value.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE) return static_cast<UINT>(nDefault);  // garbled: the default
    return static_cast<UINT>(static_cast<int>(v));  // a negative position reads back negative
}

int GetPrivateProfileString(const char* section, const char* key, const char* lpDefault, char* returned,
                            int nSize, const char* file) {
    if (!returned || nSize <= 0) return 0;
    plat::Lookup r = plat::lookup(file, section, key);
    std::string out;
    if (!key) {
        if (!r.section_found) {
            out = lpDefault ? lpDefault : "";
            const int n = std::min<int>(static_cast<int>(out.size()), nSize - 2 < 0 ? 0 : nSize - 2);
            std::memcpy(returned, out.data(), n);
            returned[n] = 0;
            if (n + 1 < nSize) returned[n + 1] = 0;
            return n;
        }
        // Key names, each ended by a zero byte, then one more zero byte; cut at whole names.
        int pos = 0;
        for (const auto& k : r.keys) {
            if (pos + static_cast<int>(k.size()) + 2 > nSize) break;
            std::memcpy(returned + pos, k.data(), k.size());
            pos += static_cast<int>(k.size());
            returned[pos++] = 0;
        }
        returned[pos] = 0;
        return pos;
    }
    out = r.key_found ? r.value : (lpDefault ? lpDefault : "");
    const int n = std::min<int>(static_cast<int>(out.size()), nSize - 1);
    std::memcpy(returned, out.data(), n);
    returned[n] = 0;
    return n;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || plat::has_line_break(section) || plat::has_line_break(key) || plat::has_line_break(value))
        return FALSE;
    if (std::strchr(section, ']') || (key && std::strchr(key, '='))) return FALSE;
    const std::string path = plat::profile_path(file);
    std::vector<std::string> lines = plat::read_lines(path);
    const std::string want_section = plat::lower(section);
    const std::string want_key = key ? plat::lower(key) : std::string();

    std::vector<std::string> out;
    bool in = false, found_section = false, done = false;
    std::size_t last_in = 0;  // just after the last line of the section: where a new key goes
    for (const std::string& line : lines) {
        std::string name, k, v;
        if (plat::section_name(line, name)) {
            in = plat::lower(name) == want_section;
            if (in) {
                found_section = true;
                if (!key) continue;  // the whole section goes
                out.push_back(line);
                last_in = out.size();
                continue;
            }
            out.push_back(line);
            continue;
        }
        if (in && !key) continue;
        if (in && !done && plat::key_value(line, k, v) && plat::lower(k) == want_key) {
            done = true;
            if (value) {
                out.push_back(std::string(key) + "=" + value);
                last_in = out.size();
            }
            continue;
        }
        out.push_back(line);
        if (in && !plat::trim(line).empty()) last_in = out.size();
    }
    if (key && value && !done) {
        const std::string entry = std::string(key) + "=" + value;
        if (found_section) {
            out.insert(out.begin() + static_cast<long>(last_in), entry);
        } else {
            out.push_back("[" + std::string(section) + "]");
            out.push_back(entry);
        }
    }
    if (out == lines) return TRUE;  // nothing to change (deleting what is not there)
    if (!plat::write_atomically(path, out)) {
        plat::say_unwritable(path);
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
