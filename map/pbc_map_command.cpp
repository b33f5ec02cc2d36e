// vornet --pbc-map SOURCE OUT: the disc is read as --disc-info reads it, and its map written.
#include <cstdio>
#include <string>

#include "disc/disc.h"
#include "disc/disc_info.h"
#include "map/pbc_map.h"
#include "platform/cdrom.h"
#include "platform/text_safety.h"

// Checks its arguments and the picture's format before mounting, so a mistyped command never
// touches the disc. FindVCDDrive then has to accept the drive before BuildPBCMap may run, since
// the map is built from the state it leaves behind. After InitDiscAccess, both ways out go through
// ExitDiscAccess.
int RunPBCMap(const char* source, const char* out) {
    if (!source || !*source || !out || !*out) {
        std::fputs("vornet: --pbc-map needs a disc image or a CD-ROM device, and the picture to write\n", stderr);
        return 1;
    }
    if (plat::pbcmap::format_for_path(out).empty()) {
        std::fprintf(stderr, "vornet: %s: cannot tell the picture's format (use .svg, .png, .pdf or .dot)\n",
                     plat::printable(out).c_str());
        return 1;
    }
    const plat::MountResult mounted = plat::mount_source(source);
    if (!mounted) {
        std::fprintf(stderr, "vornet: %s\n", mounted.error.c_str());
        return 1;
    }
    // A note does not stop the run: the source is mounted, and the note only goes to standard
    // error.
    if (!mounted.note.empty()) std::fprintf(stderr, "vornet: %s\n", mounted.note.c_str());
    InitDiscAccess();
    const uint8_t drive = static_cast<uint8_t>(mounted.drive);
    char album[17];
    if (!FindVCDDrive(drive, album)) {
        // The reason is fetched while disc access is still open.
        const std::string why = NoPlaybackControlReason(drive);
        std::fprintf(stderr, "vornet: %s: %s\n", plat::printable(source).c_str(), why.c_str());
        ExitDiscAccess();
        return 2;
    }
    const plat::pbcmap::Graph graph = BuildPBCMap();
    std::string error;
    const bool written = plat::pbcmap::write_map(graph, out, error);  // thumbnails read the disc
    // Closed before the result is tested, so one call serves success and failure.
    ExitDiscAccess();
    if (!written) {
        std::fprintf(stderr, "vornet: %s\n", plat::printable(error).c_str());
        return 1;
    }
    return 0;
}
