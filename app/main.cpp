// The launcher: reads the Linux command line, mounts the disc sources, starts the platform on
// SDL2 and hands the rest to WinMain. Its exit code is WinMain's.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/launcher.h"
#include "platform/backend.h"
#include "platform/backends/sdl/sdl_backend.h"
#include "platform/cdrom.h"
#include "platform/text_safety.h"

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

}  // namespace

int main(int argc, char** argv) {
    LaunchRequest request;
    std::string error;
    if (!ParseLaunchArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "vornet: %s\nTry 'vornet --help'.\n", plat::printable(error).c_str());
        return 1;
    }
    if (request.help) {
        std::fputs(LaunchHelpText(), stdout);
        return 0;
    }
    if (request.version) {
        std::printf("vornet %s\n", VornetVersion());
        return 0;
    }
    if (!request.disc_info.empty()) return RunDiscInfoCommand(request.disc_info);
    if (!request.pbc_map_source.empty()) return RunPBCMapCommand(request.pbc_map_source, request.pbc_map_out);

    plat::scan_real_drives();
    for (const std::string& source : request.cd_sources) {
        plat::MountResult m = plat::mount_source(source);
        if (!m) std::fprintf(stderr, "vornet: %s\n", m.error.c_str());
    }

    ReportUnplayableFile(request);

    std::unique_ptr<plat::Backend> backend = plat::make_sdl_backend(error);
    if (!backend) {
        std::fprintf(stderr, "vornet: cannot open the display: %s\n", error.c_str());
        return 1;
    }
    plat::set_backend(std::move(backend));
    plat::start_platform();

    const int code = StartPlayer(request);
    plat::reset_platform();
    plat::set_backend(nullptr);
    return code;
}
