#include "app/launcher.h"

#include <getopt.h>
#include <strings.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

bool EndsWithImageSuffix(const std::string& arg) {
    static const char* const kSuffixes[] = {".cue", ".bin", ".img", ".nrg", ".toc", ".ccd", ".mds", ".mdf", ".iso"};
    for (const char* s : kSuffixes) {
        const std::size_t n = std::strlen(s);
        if (arg.size() > n && strcasecmp(arg.c_str() + arg.size() - n, s) == 0) return true;
    }
    return false;
}

// A folder: where the desktop mounted a disc (/media/USER/VIDEOCD), or one the drive table
// turns away in one line.
bool IsFolder(const std::string& arg) {
    std::error_code ec;
    return std::filesystem::is_directory(arg, ec);
}

// Numbered from 256, above every character code, so no long option is mistaken for 'h', 'V' or the
// ':' of a missing value.
enum LongOnly { OPT_CD = 256, OPT_DISC_INFO, OPT_PBC_MAP };

const option kOptions[] = {
    {"cd", required_argument, nullptr, OPT_CD},
    {"disc-info", required_argument, nullptr, OPT_DISC_INFO},
    {"pbc-map", required_argument, nullptr, OPT_PBC_MAP},  // SOURCE, then OUT as the next word
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option as the user typed it, without a value given with "=".
std::string TypedOption(const char* arg) {
    std::string a = arg ? arg : "";
    // "--cd=disc.iso" becomes "--cd"; a word without the two dashes keeps its "=".
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) a.resize(eq);
    return a;
}

bool KnownLongOption(const std::string& typed) {
    for (const option* o = kOptions; o->name; ++o)
        if (typed == std::string("--") + o->name) return true;
    return false;
}

}  // namespace

const char* LaunchHelpText() {
    return "Usage: vornet [OPTIONS] [FILE | VIDEOCD | VIDEOCD1 | IMAGE]\n"
           "Plays MPEG files and Video CDs, with the disc's own menus (playback control).\n"
           "\n"
           "  vornet                  start with nothing open\n"
           "  vornet FILE             play an MPEG file (*.mpg, *.dat)\n"
           "  vornet VIDEOCD          play the Video CD in the drive, with its menus\n"
           "  vornet VIDEOCD1         play the Video CD in the drive without its menus\n"
           "  vornet IMAGE            play a disc image (.cue .bin .nrg .toc .ccd .mds .iso) as VIDEOCD\n"
           "  vornet FOLDER           play the disc mounted on that folder as VIDEOCD\n"
           "\n"
           "Options:\n"
           "  --cd SOURCE             make a disc image or a device path a CD drive (repeatable)\n"
           "  --disc-info SOURCE      print what a disc holds, as JSON, and exit\n"
           "  --pbc-map SOURCE OUT    draw the map of the disc's menus and lists into OUT\n"
           "                          (.svg .png .pdf or .dot), and exit\n"
           "  -h, --help              show this text\n"
           "  -V, --version           show the version\n"
           "  --                      end of the options: every later word is a name\n"
           "\n"
           "Environment:\n"
           "  VORNET_WINDIR           folder of system.ini and quillon.ini\n"
           "                          (default $XDG_CONFIG_HOME/vornet or ~/.config/vornet)\n"
           "  VORNET_TRACE            the diagnostic trace: '-' for standard error, or a file\n";
}

bool ParseLaunchArguments(int argc, char** argv, LaunchRequest& r, std::string& error) {
    // getopt_long reorders the array it is given: work on a copy so the caller's stays as it was.
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    optind = 0;  // a fresh scan, also when called more than once
    opterr = 0;  // the message is ours, in one line
    for (;;) {
        optopt = 0;
        const int c = getopt_long(argc, args.data(), ":hV", kOptions, nullptr);
        if (c == -1) break;
        // The word that held the option is the one just passed; a short one is named by optopt.
        auto typed_option = [&] {
            const char* word = args[optind - 1];
            if (std::strncmp(word, "--", 2) == 0 || optopt <= 0 || optopt >= 256) return TypedOption(word);
            return std::string("-") + static_cast<char>(optopt);
        };
        switch (c) {
            case 'h': r.help = true; break;
            case 'V': r.version = true; break;
            case OPT_CD:
            case OPT_DISC_INFO:
                if (!*optarg) {
                    error = std::string("option ") + (c == OPT_CD ? "--cd" : "--disc-info") +
                            " needs a source (a disc image or a device), not an empty name";
                    return false;
                }
                if (c == OPT_CD) r.cd_sources.push_back(optarg);
                else r.disc_info = optarg;
                break;
            case OPT_PBC_MAP:
                // The picture to write is the word after the source.
                if (!*optarg || optind >= argc || !*args[optind]) {
                    error = "option --pbc-map needs a source (a disc image or a device) and the picture to write";
                    return false;
                }
                r.pbc_map_source = optarg;
                r.pbc_map_out = args[optind++];
                break;
            case ':':
                if (optopt == OPT_PBC_MAP) {
                    error = "option --pbc-map needs a source (a disc image or a device) and the picture to write";
                    return false;
                }
                error = "option " + typed_option() + " needs a source (a disc image or a device)";
                return false;
            default: {
                const std::string typed = typed_option();
                error = KnownLongOption(typed) ? "option " + typed + " takes no value" : "unknown option " + typed;
                return false;
            }
        }
    }
    bool image_given = false;
    for (int i = optind; i < argc; ++i) {
        const std::string a = args[i];
        if (r.words.empty() && (EndsWithImageSuffix(a) || IsFolder(a))) {
            // An image alone is short for --cd IMAGE VIDEOCD; so is the folder a disc is mounted on.
            r.cd_sources.push_back(a);
            image_given = true;
        } else {
            r.words.push_back(a);
        }
    }
    if (image_given && r.words.empty()) r.words.push_back("VIDEOCD");
    return true;
}
