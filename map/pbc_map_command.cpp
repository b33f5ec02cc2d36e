// vornet --pbc-map SOURCE OUT: the disc is read as --disc-info reads it, and its map written.
#include <cstdio>
#include <string>

#include <set>

#include "disc/disc.h"
#include "disc/disc_check.h"
#include "disc/disc_info.h"
#include "map/pbc_map.h"
#include "platform/cdrom.h"
#include "platform/i18n.h"
#include "platform/text_safety.h"

namespace {

// A list whose play items hold damage is filled red and says so in its box.
void MarkDamagedLists(plat::pbcmap::Graph& graph, const std::set<uint16_t>& lists) {
    for (uint16_t offset : lists)
        for (plat::pbcmap::Node& node : graph.nodes)
            if (node.name == ListNodeName(offset)) {
                node.damaged = true;
                node.lines.push_back("damaged sectors in its items");
            }
}

}  // namespace

int RunPBCMap(const char* source, const char* out, const PBCMapDamage& damage) {
    if (!source || !*source || !out || !*out) {
        std::fprintf(stderr, "vornet: %s\n", _("--pbc-map needs a disc image or a CD-ROM device, and the picture to write"));
        return 1;
    }
    if (plat::pbcmap::format_for_path(out).empty()) {
        std::fprintf(stderr, "vornet: %s\n",
                     plat::formatted(_("%s: cannot tell the picture's format (use .svg, .png, .pdf or .dot)"),
                                     plat::printable(out).c_str())
                         .c_str());
        return 1;
    }
    const plat::MountResult mounted = plat::mount_source(source);
    if (!mounted) {
        std::fprintf(stderr, "vornet: %s\n", mounted.error.c_str());
        return 1;
    }
    if (!mounted.note.empty()) std::fprintf(stderr, "vornet: %s\n", mounted.note.c_str());
    InitDiscAccess();
    const uint8_t drive = static_cast<uint8_t>(mounted.drive);
    char album[17];
    if (!FindVCDDrive(drive, album)) {
        const std::string why = NoPlaybackControlReason(drive);
        std::fprintf(stderr, "vornet: %s: %s\n", plat::printable(source).c_str(), why.c_str());
        ExitDiscAccess();
        return 2;
    }
    std::string error;
    std::set<uint16_t> damaged;
    if ((damage.check && !CheckDamagedLists(drive, damaged, error)) ||
        (damage.report && !ReadDamagedLists(damage.report, damaged, error))) {
        std::fprintf(stderr, "vornet: %s\n", plat::printable(error).c_str());
        ExitDiscAccess();
        return 1;
    }
    plat::pbcmap::Graph graph = BuildPBCMap();
    MarkDamagedLists(graph, damaged);
    const bool written = plat::pbcmap::write_map(graph, out, error);  // thumbnails read the disc
    ExitDiscAccess();
    if (!written) {
        std::fprintf(stderr, "vornet: %s\n", plat::printable(error).c_str());
        return 1;
    }
    return 0;
}
