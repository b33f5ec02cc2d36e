#include "app/launcher.h"

#include <getopt.h>
#include <strings.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/i18n.h"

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

enum LongOnly { OPT_CD = 256, OPT_DISC_INFO, OPT_PBC_MAP, OPT_CHECK, OPT_JSON, OPT_REPAIR, OPT_DAMAGE };

const option kOptions[] = {
    {"cd", required_argument, nullptr, OPT_CD},
    {"disc-info", required_argument, nullptr, OPT_DISC_INFO},
    {"pbc-map", required_argument, nullptr, OPT_PBC_MAP},  // SOURCE, then OUT as the next word
    {"check", no_argument, nullptr, OPT_CHECK},            // SOURCE as the next word, but not with --pbc-map
    {"json", no_argument, nullptr, OPT_JSON},
    {"repair", required_argument, nullptr, OPT_REPAIR},
    {"damage", required_argument, nullptr, OPT_DAMAGE},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option as the user typed it, without a value given with "=".
std::string TypedOption(const char* arg) {
    std::string a = arg ? arg : "";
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
    return _("Usage: vornet [OPTIONS] [FILE | VIDEOCD | VIDEOCD1 | IMAGE]\n"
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
           "                          (.svg .png .pdf or .dot), and exit; with --check or\n"
           "                          --damage FILE.json, the lists whose items hold damage marked\n"
           "  --check SOURCE          read every sector of the disc and check it; exit 0 clean,\n"
           "                          3 damaged, 2 not a Video CD, 1 the source cannot be read\n"
           "  --json                  with --check: the report as one JSON object\n"
           "  --repair OUT            with --check: write a corrected copy (OUT.cue + OUT.bin)\n"
           "  -h, --help              show this text\n"
           "  -V, --version           show the version\n"
           "  --                      end of the options: every later word is a name\n"
           "\n"
           "Environment:\n"
           "  VORNET_WINDIR           folder of system.ini and quillon.ini\n"
           "                          (default $XDG_CONFIG_HOME/vornet or ~/.config/vornet)\n"
           "  VORNET_TRACE            the diagnostic trace: '-' for standard error, or a file\n");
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
                    error = plat::formatted(_("option %s needs a source (a disc image or a device), not an empty name"),
                                            c == OPT_CD ? "--cd" : "--disc-info");
                    return false;
                }
                if (c == OPT_CD) r.cd_sources.push_back(optarg);
                else r.disc_info = optarg;
                break;
            case OPT_PBC_MAP:
                // The picture to write is the word after the source.
                if (!*optarg || optind >= argc || !*args[optind]) {
                    error = _("option --pbc-map needs a source (a disc image or a device) and the picture to write");
                    return false;
                }
                r.pbc_map_source = optarg;
                r.pbc_map_out = args[optind++];
                break;
            case OPT_CHECK:
                r.check = true;
                // The source is the next word, unless the check serves a map.
                if (r.pbc_map_source.empty() && optind < argc && args[optind][0] != '-' && args[optind][0]) {
                    r.check_source = args[optind++];
                }
                break;
            case OPT_JSON: r.json = true; break;
            case OPT_REPAIR:
            case OPT_DAMAGE:
                if (!*optarg) {
                    error = c == OPT_REPAIR ? _("option --repair needs the copy to write, not an empty name")
                                            : _("option --damage needs a report, not an empty name");
                    return false;
                }
                (c == OPT_REPAIR ? r.repair_out : r.damage_file) = optarg;
                break;
            case ':':
                if (optopt == OPT_REPAIR || optopt == OPT_DAMAGE) {
                    error = optopt == OPT_REPAIR ? _("option --repair needs the corrected copy to write (NAME.cue)")
                                                 : _("option --damage needs the report of a check (FILE.json)");
                    return false;
                }
                if (optopt == OPT_PBC_MAP) {
                    error = _("option --pbc-map needs a source (a disc image or a device) and the picture to write");
                    return false;
                }
                error = plat::formatted(_("option %s needs a source (a disc image or a device)"),
                                        typed_option().c_str());
                return false;
            default: {
                const std::string typed = typed_option();
                error = plat::formatted(KnownLongOption(typed) ? _("option %s takes no value") : _("unknown option %s"),
                                        typed.c_str());
                return false;
            }
        }
    }
    if (!r.pbc_map_source.empty()) r.check_source.clear();
    if (r.check && r.pbc_map_source.empty() && r.check_source.empty()) {
        if (optind >= argc) {
            error = _("option --check needs a source (a disc image or a device)");
            return false;
        }
        r.check_source = args[optind++];
    }
    if ((r.json || !r.repair_out.empty()) && (!r.check || !r.pbc_map_source.empty())) {
        error = plat::formatted(_("option %s goes with --check SOURCE"), r.json ? "--json" : "--repair");
        return false;
    }
    if (!r.damage_file.empty() && r.pbc_map_source.empty()) {
        error = _("option --damage goes with --pbc-map");
        return false;
    }
    if (!r.damage_file.empty() && r.check) {
        error = _("options --damage and --check: the map takes one or the other");
        return false;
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
