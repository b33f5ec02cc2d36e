// The device behind a folder where a disc is mounted (/media/USER/VIDEOCD), from the kernel's
// table of mounts, so the folder opens as the drive itself.
#pragma once

#include <string>
#include <string_view>

namespace plat {

struct MountEntry {
    std::string mount_point;  // with the table's escapes (\040 for a blank, ...) undone
    std::string fs_type;      // "iso9660", "udf", ...
    std::string source;       // "/dev/sr0"
};

// One line of /proc/self/mountinfo. False for a line that is not one.
bool parse_mountinfo_line(std::string_view line, MountEntry& out);
// The mount at exactly `folder` (a canonical path) in a mountinfo text: the last one, which
// covers those before it. False when nothing is mounted there.
bool find_mount(std::string_view mountinfo, const std::string& folder, MountEntry& out);

// What to open for a folder the user named: the device (or, for a loop mount, the image file)
// of the disc mounted there. False with the line to show: the folder is not where a disc is
// mounted, or what is mounted there is not a disc.
bool disc_behind_folder(const std::string& folder, std::string& source, std::string& why);
// The same over a given mountinfo text.
bool disc_behind_folder(const std::string& folder, std::string_view mountinfo, std::string& source, std::string& why);

}  // namespace plat
