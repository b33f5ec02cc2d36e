// The list table of a disc with playback control (LOT.VCD, LOT_X.VCD, LOT.SVD): the offset of
// the list of every list id. A list is named the same way wherever the user meets it (the map,
// the time line over the picture, the panel's time hint, the desktop's player widgets): "L" and
// its offset in hex, then the id the table gives it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Every used entry as (list id, offset), in list-id order; read from the disc each time.
std::vector<std::pair<uint16_t, uint16_t>> ReadListTable();

// "L0010": the list's own name, as the map's node and its SVG title carry it.
std::string ListNodeName(uint16_t offset);
// "L0010 (id 3)", or "L0010" for a list the table does not hold. The table is read once per
// PSD file opened.
std::string ListName(uint16_t offset);
