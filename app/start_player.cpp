// From the launcher to WinMain.
#include <string>

#include "app/app.h"
#include "app/launcher.h"
#include "disc/disc_check.h"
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

int RunPBCMapCommand(const LaunchRequest& request) {
    PBCMapDamage damage;
    damage.check = request.check;
    if (!request.damage_file.empty()) damage.report = request.damage_file.c_str();
    return RunPBCMap(request.pbc_map_source.c_str(), request.pbc_map_out.c_str(), damage);
}

int RunDiscCheckCommand(const LaunchRequest& request) {
    DiscCheckRequest check;
    check.source = request.check_source.c_str();
    check.json = request.json;
    if (!request.repair_out.empty()) check.repair = request.repair_out.c_str();
    return RunDiscCheck(check);
}
