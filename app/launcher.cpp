#include "app/launcher.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "app/app.h"

namespace {

bool EndsWithImageSuffix(const std::string& arg) {
    static const char* const kSuffixes[] = {".cue", ".bin", ".nrg", ".toc", ".iso"};
    for (const char* s : kSuffixes) {
        const std::size_t n = std::strlen(s);
        if (arg.size() > n && strcasecmp(arg.c_str() + arg.size() - n, s) == 0) return true;
    }
    return false;
}

}  // namespace

const char* VornetVersion() { return "0.1.0"; }

const char* LaunchHelpText() {
    return "Usage: vornet [OPTIONS] [FILE | VIDEOCD | VIDEOCD1 | IMAGE]\n"
           "Plays MPEG files and Video CDs, with the disc's own menus (playback control).\n"
           "\n"
           "  vornet                  start with nothing open\n"
           "  vornet FILE             play an MPEG file (*.mpg, *.dat)\n"
           "  vornet VIDEOCD          play the Video CD in the drive, with its menus\n"
           "  vornet VIDEOCD1         play the Video CD in the drive without its menus\n"
           "  vornet IMAGE            play a disc image (.cue .bin .nrg .toc .iso) as VIDEOCD\n"
           "\n"
           "Options:\n"
           "  --cd SOURCE             make a disc image or a device path a CD drive (repeatable)\n"
           "  --disc-info SOURCE      print what a disc holds, as JSON, and exit\n"
           "  --pbc-map SOURCE OUT    draw the map of the disc's menus and lists into OUT\n"
           "                          (.svg .png .pdf or .dot), and exit\n"
           "  --help                  show this text\n"
           "  --version               show the version\n"
           "\n"
           "Environment:\n"
           "  VORNET_WINDIR           folder of system.ini and quillon.ini\n"
           "                          (default $XDG_CONFIG_HOME/vornet or ~/.config/vornet)\n"
           "  VORNET_TRACE            the diagnostic trace: '-' for standard error, or a file\n";
}

bool ParseLaunchArguments(int argc, char** argv, LaunchRequest& r, std::string& error) {
    bool image_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            r.help = true;
        } else if (a == "--version") {
            r.version = true;
        } else if (a == "--cd" || a == "--disc-info") {
            if (i + 1 >= argc) {
                error = "option " + a + " needs a source (a disc image or a device)";
                return false;
            }
            if (a == "--cd") r.cd_sources.push_back(argv[++i]);
            else r.disc_info = argv[++i];
        } else if (a == "--pbc-map") {
            if (i + 2 >= argc) {
                error = "option --pbc-map needs a source (a disc image or a device) and the picture to write";
                return false;
            }
            r.pbc_map_source = argv[++i];
            r.pbc_map_out = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return false;
        } else if (r.words.empty() && EndsWithImageSuffix(a)) {
            // An image alone is short for --cd IMAGE VIDEOCD.
            r.cd_sources.push_back(a);
            image_given = true;
        } else {
            r.words.push_back(a);
        }
    }
    if (image_given && r.words.empty()) r.words.push_back("VIDEOCD");
    return true;
}
