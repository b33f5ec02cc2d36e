// What the Linux command line asks of the player, read before the platform starts.
#pragma once

#include <string>
#include <vector>

struct LaunchRequest {
    bool help = false;
    bool version = false;
    std::string disc_info;                // --disc-info SOURCE
    std::string pbc_map_source;           // --pbc-map SOURCE OUT
    std::string pbc_map_out;
    std::vector<std::string> cd_sources;  // --cd SOURCE, repeatable; an image given alone too
    std::vector<std::string> words;       // the player's own command line, one word per argument
};

// Options by getopt_long (--cd FILE and --cd=FILE; "--" ends the options); every other word
// goes to the player in order. False with a one-line reason for an argument that cannot be used.
bool ParseLaunchArguments(int argc, char** argv, LaunchRequest& request, std::string& error);
const char* LaunchHelpText();
// Runs the player on the platform started by main(); returns WinMain's result.
int StartPlayer(const LaunchRequest& request);
// `vornet --disc-info SOURCE`: prints what the disc holds as JSON; the exit code.
int RunDiscInfoCommand(const std::string& source);
// `vornet --pbc-map SOURCE OUT`: writes the map of the disc's playback control; the exit code.
int RunPBCMapCommand(const std::string& source, const std::string& out);
