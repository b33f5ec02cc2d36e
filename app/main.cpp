// The launcher: reads the Linux command line, mounts the disc sources, starts the platform on
// SDL2 and hands the rest to WinMain. Its exit code is WinMain's.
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

int main(int argc, char** argv) {
    LaunchRequest request;
    std::string error;
    if (!ParseLaunchArguments(argc, argv, request, error)) {
        std::fprintf(stderr, "vornet: %s\nTry 'vornet --help'.\n", error.c_str());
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
