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
    bool check = false;                   // --check [SOURCE]; with --pbc-map: mark damaged lists
    std::string check_source;
    bool json = false;                    // --json: the check's report as one JSON object
    std::string repair_out;               // --repair OUT: a corrected copy of the image
    std::string damage_file;              // --damage FILE.json: a check's report, for --pbc-map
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
// `vornet --pbc-map SOURCE OUT [--check | --damage FILE.json]`: writes the map of the disc's
// playback control, the lists whose items hold damage marked; the exit code.
int RunPBCMapCommand(const LaunchRequest& request);
// `vornet --check SOURCE [--json] [--repair OUT]`: checks every sector; the exit code.
int RunDiscCheckCommand(const LaunchRequest& request);
