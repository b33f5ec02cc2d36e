// Reads /proc/self/mountinfo: "ID PARENT MAJ:MIN ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE
// SUPER-OPTIONS", fields split by blanks, blanks and backslashes inside a field written as octal
// escapes (\040, \011, \012, \134).
#include "platform/cdrom/mount_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/cdrom.h"

namespace plat {
namespace {

// An escape counts only as a backslash and three octal digits with the first at most 3, so the
// value fits a byte: \040 gives 0*64 + 4*8 + 0 = 32, a blank. A backslash followed by anything
// else is kept as it stands.
std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && field.size() - i >= 4 && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The fields are views into `line`, so they are valid only as long as its text. A run of blanks
// separates once, and blanks at the end add no empty field.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// A file of /proc, whose size stat does not tell: read to its end.
bool read_proc_file(const char* path, std::string& out) {
    // Only a failed open returns false; a read error ends the text as the end of the file does.
    // The text is appended, so `out` must come in empty.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
        if (out.size() > 16 * 1024 * 1024) break;
    }
    ::close(fd);
    return true;
}

}  // namespace

bool parse_mountinfo_line(std::string_view line, MountEntry& out) {
    const std::vector<std::string_view> f = split(line);
    // Six fixed fields (0 to 5) come first, so the search for "-" starts at 6 and a "-" among them
    // cannot end it. With one tag the dash is field 7, the type 8 and the source 9. A line without
    // a dash leaves `dash` at or past the end and fails the check below.
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // The optional tags end at "-"; the type and the source follow it.
    if (dash + 2 >= f.size()) return false;
    out.mount_point = unescape(f[4]);
    out.fs_type = unescape(f[dash + 1]);
    out.source = unescape(f[dash + 2]);
    return !out.mount_point.empty() && out.mount_point.front() == '/';
}

bool find_mount(std::string_view mountinfo, const std::string& folder, MountEntry& out) {
    bool found = false;
    std::size_t at = 0;
    while (at < mountinfo.size()) {
        std::size_t eol = mountinfo.find('\n', at);
        if (eol == std::string_view::npos) eol = mountinfo.size();
        // A fresh entry for each line: a line that fails to parse may leave it half filled, and
        // `out` is written only on a match.
        MountEntry e;
        if (parse_mountinfo_line(mountinfo.substr(at, eol - at), e) && e.mount_point == folder) {
            out = e;
            found = true;
        }
        at = eol + 1;
    }
    return found;
}

bool disc_behind_folder(const std::string& folder, std::string& source, std::string& why) {
    std::string table;
    // Without a table the lookup finds no mount, and the folder is refused as a plain directory.
    if (!read_proc_file("/proc/self/mountinfo", table)) table.clear();
    return disc_behind_folder(folder, table, source, why);
}

bool disc_behind_folder(const std::string& folder, std::string_view mountinfo, std::string& source, std::string& why) {
    // The table is compared by exact text, so symbolic links, ".." and a trailing slash must be
    // resolved first. realpath allocates the result, hence the free below.
    char* real = ::realpath(folder.c_str(), nullptr);
    if (real == nullptr) {
        why = "the folder cannot be read";
        return false;
    }
    const std::string canonical = real;
    std::free(real);
    MountEntry mount;
    if (!find_mount(mountinfo, canonical, mount)) {
        why = "is a directory, not a disc image, and no disc is mounted on it";
        return false;
    }
    struct stat st {};
    // The source must be a block device as well as carry a disc file system: a network or virtual
    // mount has no device to read sectors from.
    const bool block = !mount.source.empty() && mount.source.front() == '/' &&
                       ::stat(mount.source.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
    if (!block || (mount.fs_type != "iso9660" && mount.fs_type != "udf")) {
        if (!mount.source.empty() && mount.source.front() == '/')
            why = "is where " + printable(mount.source) + " (" + printable(mount.fs_type) + ") is mounted, not a disc";
        else
            why = "is where a " + printable(mount.fs_type) + " file system is mounted, not a disc";
        return false;
    }
    // A disc image the system mounted itself (a loop device): the image file, read as an image.
    const std::string name = mount.source.substr(mount.source.find_last_of('/') + 1);
    // For /dev/loop0 the name is loop0, and sysfs gives the path of its image in
    // /sys/block/loop0/loop/backing_file, ended by a newline. If that is unreadable or empty, the
    // loop device itself is returned below.
    if (name.rfind("loop", 0) == 0) {
        std::string backing;
        if (read_proc_file(("/sys/block/" + name + "/loop/backing_file").c_str(), backing)) {
            while (!backing.empty() && (backing.back() == '\n' || backing.back() == '\r')) backing.pop_back();
            if (!backing.empty()) {
                source = backing;
                return true;
            }
        }
    }
    source = mount.source;
    return true;
}

}  // namespace plat
