// The map of a disc's playback control: every list as a node, every link between lists as an
// arrow, read with the same routines the walk uses (GetItemInfo, GetPlayItemFile), so the map
// shows what playback control will see.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pbcmap.h"

// "L" and the offset in four upper-case hex digits: the name of a list's node.
std::string ListNodeName(uint16_t offset);

// The map of the disc that FindVCDDrive accepted: the lists reached from the first one, then
// the lists of the list table (LOT.VCD, or LOT_X.VCD beside PSD_X.VCD) that no walk from the
// first list reaches, marked so; offsets that links name but that do not decode are nodes of
// their own, marked as broken.
plat::pbcmap::Graph BuildPBCMap();

// Where the map learns which lists play damaged sectors: from a check run now, or from the
// report a check wrote (--check --json).
struct PBCMapDamage {
    bool check = false;
    const char* report = nullptr;
};

// `vornet --pbc-map SOURCE OUT`. The exit code: 0 the map was written, 2 the disc has no
// playback control the player takes (with a one-line reason on standard error), 1 a bad
// argument, a source that cannot be mounted or a map that cannot be written.
int RunPBCMap(const char* source, const char* out, const PBCMapDamage& damage = {});
