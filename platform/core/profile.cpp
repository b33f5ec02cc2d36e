// Private profile files (system.ini, quillon.ini). Reading never fails: what cannot be read gives
// the defaults. Writing rewrites the whole file through a temporary file of its own and a rename,
// so a crash never leaves half a file; other lines of the file are kept as they were. Programs
// writing the same folder take turns (a lock on the folder around read, change and rename), so
// none loses what another wrote. A file that cannot be written (a read-only, full or foreign
// folder) keeps its changes in memory for the rest of the run: the player's own driver keys
// then still serve, and one line on standard error says so.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "platform/text.h"
#include "platform/win.h"
#include "platform/i18n.h"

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

// Files whose last change could not be written: their lines as they are for this run.
std::map<std::string, std::vector<std::string>>& kept_in_memory() {
    static std::map<std::string, std::vector<std::string>> kept;
    return kept;
}

// The whole of a regular file; a FIFO or a device named as a profile is not waited on.
std::string read_whole_file(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text;
    struct ::stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

std::vector<std::string> read_lines(const std::string& path) {
    if (auto it = kept_in_memory().find(path); it != kept_in_memory().end()) return it->second;
    std::vector<std::string> lines;
    std::istringstream in(read_whole_file(path));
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

// Makes the folders of `dir`; false with errno the first error (a read-only filesystem, a file
// in the way).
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

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An exclusive lock on the folder of a profile from the read to the rename; readers need none,
// since a rename replaces a file whole. Without a folder to lock (not made yet, not ours) the
// write goes on unlocked and fails or succeeds on its own.
class FolderLock {
public:
    explicit FolderLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing ends the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file a write replaces. A profile that is a symbolic link (into a dotfiles folder) is
// written where the link leads, so the link stays a link; "" with errno ELOOP for links that
// lead round.
std::string write_target(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        char to[4096];
        const ssize_t n = ::readlink(at.c_str(), to, sizeof to);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof to) return at;  // not a link: the file itself
        const std::string next(to, static_cast<std::size_t>(n));
        at = !next.empty() && next[0] == '/' ? next : directory_of(at) + "/" + next;
    }
    errno = ELOOP;
    return "";
}

// Writes through a temporary file of a name no other writer uses, beside the file a link leads
// to, then renames it over that file.
bool write_atomically(const std::string& link, const std::vector<std::string>& lines) {
    const std::string path = write_target(link);
    if (path.empty()) return false;
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct ::stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    const int saved = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    const int reason = ok ? errno : saved;
    std::remove(tmp.c_str());
    errno = reason;
    return false;
}

void say_kept_in_memory(const std::string& path) {
    static std::vector<std::string> said;
    for (const auto& p : said)
        if (p == path) return;
    said.push_back(path);
    std::fprintf(stderr, "vornet: %s\n",
                 plat::formatted(_("cannot write %s: %s; its settings are kept for this run only"), path.c_str(),
                                 std::strerror(errno))
                     .c_str());
}

}  // namespace

void reset_profiles() { kept_in_memory().clear(); }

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
        // Key names, each ended by a zero byte, then one more zero byte; cut at whole names. A list
        // cut short returns nSize - 2, so a caller can tell and ask again with more room.
        int pos = 0;
        for (const auto& k : r.keys) {
            if (pos + static_cast<int>(k.size()) + 2 > nSize) {
                returned[pos] = 0;
                if (pos + 1 < nSize) returned[pos + 1] = 0;
                return nSize - 2 < 0 ? 0 : nSize - 2;
            }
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
    const std::string dir = plat::directory_of(path);
    const bool made = plat::make_directories(dir);
    const int not_made = errno;  // what the lock and the read below would overwrite
    plat::FolderLock lock(dir);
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
    const bool in_memory = plat::kept_in_memory().count(path) != 0;
    if (out == lines && !in_memory) return TRUE;  // nothing to change (deleting what is not there)
    if (!made) errno = not_made;
    if (!made || !plat::write_atomically(path, out)) {
        plat::kept_in_memory()[path] = out;
        plat::say_kept_in_memory(path);
        return FALSE;
    }
    plat::kept_in_memory().erase(path);
    return TRUE;
}

}  // namespace win
