// Between the map's writer and its layout module (vornet-pbc-map.so, which brings Graphviz):
// the module lays the graph out and draws it; the writer makes the thumbnails and files.
#pragma once

#include <map>
#include <string>

#include "platform/pbcmap.h"

namespace plat::pbcmap {

// The module's entry point, by this name. `images` gives the PNG file of a node's thumbnail by
// the node's name. With `file` set the picture is written there; otherwise its text (svg, dot)
// is put in `text`. False with the reason in `error`.
constexpr const char* kLayoutEntry = "vornet_draw_map";
using DrawMap = bool (*)(const Graph* graph, const std::map<std::string, std::string>* images, const char* format,
                         const char* file, std::string* text, std::string* error);

}  // namespace plat::pbcmap
