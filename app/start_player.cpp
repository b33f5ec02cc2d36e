// From the launcher to WinMain.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/launcher.h"

// The disc diagnostic (disc/).
[[gnu::weak]] int RunDiscInfo(const char* source);

int StartPlayer(const LaunchRequest& request) {
    std::string command_line;
    for (const std::string& w : request.words) {
        if (!command_line.empty()) command_line += ' ';
        command_line += w;
    }
    return WinMain(1, 0, command_line.c_str(), win::SW_SHOWNORMAL);
}

int RunDiscInfoCommand(const std::string& source) {
    if (!RunDiscInfo) {
        std::fprintf(stderr, "vornet: --disc-info is not available in this build\n");
        return 1;
    }
    return RunDiscInfo(source.c_str());
}
