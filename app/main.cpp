// The launcher: reads the Linux command line, mounts the disc sources, starts the platform on
// SDL2 and hands the rest to WinMain. Its exit code is WinMain's.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/launcher.h"
#include "app/media_keys.h"
#include "platform/backend.h"
#include "platform/backends/sdl/sdl_backend.h"
#include "platform/cdrom.h"
#include "platform/desktop/program_files.h"
#include "platform/text_safety.h"
#include "platform/trace.h"

#ifndef VORNET_VERSION
#error "the build gives the version (project(VERSION) in CMakeLists.txt)"
#endif

namespace {

// A file named on the command line that cannot be read is told in one line, with the reason; the
// player then starts without it, as it does for a disc source that cannot be opened.
void ReportUnplayableFile(const LaunchRequest& request) {
    if (request.words.empty()) return;
    const std::string& name = request.words[0];
    if (strcasecmp(name.c_str(), "VIDEOCD") == 0 || strcasecmp(name.c_str(), "VIDEOCD1") == 0) return;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return;  // a disc path
    const std::string reason = plat::unreadable_file_reason(name);
    if (!reason.empty())
        std::fprintf(stderr, "vornet: cannot play %s: %s\n", plat::printable(name).c_str(), reason.c_str());
}

// An installed program finds its driver files and hinttext.txt in its data directory: first the
// one beside its bin folder (so an installed tree can be moved), then the one it was built for.
void FindProgramFiles() {
    const std::string exe = plat::module_path();
    std::vector<std::string> data_dirs;
#ifdef VORNET_DATADIR_FROM_BINDIR
    namespace fs = std::filesystem;
    data_dirs.push_back((fs::path(exe).parent_path() / VORNET_DATADIR_FROM_BINDIR).lexically_normal().string());
#endif
#ifdef VORNET_DATADIR
    data_dirs.push_back(VORNET_DATADIR);
#endif
    const std::string module = plat::program_module_path(exe, data_dirs);
    if (module != exe) plat::set_module_path(module);
}

}  // namespace

int main(int argc, char** argv) {
    LaunchRequest request;
    std::string error;
    if (!ParseLaunchArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "vornet: %s (see vornet --help)\n", plat::printable(error).c_str());
        return 2;
    }
    if (request.help) {
        std::fputs(LaunchHelpText(), stdout);
        return 0;
    }
    if (request.version) {
        std::printf("vornet %s\n", VORNET_VERSION);
        return 0;
    }
    if (!request.disc_info.empty()) return RunDiscInfoCommand(request.disc_info);
    if (!request.pbc_map_source.empty()) return RunPBCMapCommand(request.pbc_map_source, request.pbc_map_out);

    FindProgramFiles();
    plat::scan_real_drives();
    for (const std::string& source : request.cd_sources) {
        plat::MountResult m = plat::mount_source(source);
        if (!m) std::fprintf(stderr, "vornet: %s\n", m.error.c_str());
        else if (!m.note.empty()) std::fprintf(stderr, "vornet: %s\n", m.note.c_str());
    }

    ReportUnplayableFile(request);

    std::unique_ptr<plat::Backend> backend = plat::make_sdl_backend(error);
    if (!backend) {
        std::fprintf(stderr, "vornet: cannot open the display: %s\n", error.c_str());
        return 1;
    }
    plat::set_backend(std::move(backend));
    plat::start_platform();

    int code;
    {
        // The media keys live while the player runs, and end before the platform does.
        plat::MediaKeys media_keys(PlayerMediaControls());
        code = StartPlayer(request);
    }
    plat::reset_platform();
    plat::set_backend(nullptr);
    return code;
}
