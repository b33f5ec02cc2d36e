// From the launcher to WinMain.
#include <string>

#include "app/app.h"
#include "app/launcher.h"
#include "disc/disc_info.h"
#include "map/pbc_map.h"

int StartPlayer(const LaunchRequest& request) {
    // One word per argument: each ends in 0x1F, so a file name with blanks stays whole.
    std::string command_line;
    for (const std::string& w : request.words) {
        command_line += w;
        command_line += '\x1f';
    }
    return WinMain(1, 0, command_line.c_str(), win::SW_SHOWNORMAL);
}

int RunDiscInfoCommand(const std::string& source) {
    return RunDiscInfo(source.c_str());
}

int RunPBCMapCommand(const std::string& source, const std::string& out) {
    return RunPBCMap(source.c_str(), out.c_str());
}
