/*
 * Decides which path the program reports as its own by probing folders for the driver files: the
 * executable's folder first, then the data directories in order. A folder counts as soon as one of
 * the two files is a regular file there; without a match the executable's path comes back
 * unchanged.
 */
#include "platform/desktop/program_files.h"

#include <sys/stat.h>

namespace plat {
namespace {

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/player" the slash is at 0 and substr would give "", which join() turns into a name
    // relative to the current directory.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool holds_driver_files(const std::string& directory) {
    return is_file(join(directory, "TAVEN32.DRV")) || is_file(join(directory, "TAVEN.DRV"));
}

std::string program_module_path(const std::string& executable,
                                 const std::vector<std::string>& data_directories) {
    if (executable.empty() || holds_driver_files(folder_of(executable))) return executable;
    const auto slash = executable.find_last_of('/');
    const std::string name = slash == std::string::npos ? executable : executable.substr(slash + 1);
    for (const std::string& dir : data_directories)
        if (!dir.empty() && holds_driver_files(dir)) return join(dir, name);
    return executable;
}

}  // namespace plat
