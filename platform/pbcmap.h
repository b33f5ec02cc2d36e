// The map of a disc's playback control: the player describes its lists and links as plain data,
// and this part lays them out with Graphviz and writes the picture. Stills of menus are decoded
// here too, so the player never sees a decoder or a layout engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/overlay.h"

namespace plat::pbcmap {

// The picture a menu shows, from a play item on a disc: a file (a disc path such as
// "D:\SEGMENT\ITEM0001.DAT") and the sector an entry point starts at (0: the file's start).
// The areas are drawn on its thumbnail.
struct Still {
    std::string path;  // "" when the play item has no file: an empty picture with the areas
    std::int32_t start_sector = 0;
    std::vector<OverlayBox> areas;
};

// next_disc: the next disc of a set of discs, where the end lists lead.
enum class NodeKind { play_list, selection_list, end_list, broken, next_disc };

struct Node {
    std::string name;                // "L0008": what tools find as the node's title
    NodeKind kind = NodeKind::play_list;
    std::string heading;             // first line, bold
    std::vector<std::string> lines;  // one row each
    std::optional<Still> still;      // selection lists
    bool first = false;              // where the walk starts
    bool unreached = false;          // in the list table, but no link leads to it
    bool missing = false;            // next_disc: no image of that disc was found
};

enum class EdgeKind { link, selection, timeout };

struct Edge {
    std::string from, to;  // node names
    std::string label;     // "next", "prev", "return", "default", "timeout", "3"
    EdgeKind kind = EdgeKind::link;
};

struct Graph {
    std::string title;
    std::vector<Node> nodes;
    std::vector<Edge> edges;
};

// The picture's format by the file name's extension: "svg", "png", "pdf" or "dot" (any case);
// "" for any other name.
std::string format_for_path(const std::string& path);

// Lays the graph out and writes it to `path` in the format of its extension. An SVG holds its
// thumbnails as data URIs, so it stands alone; a .dot file gets them as PNG files beside it
// (NAME-L0000.png). False with a one-line reason on failure.
bool write_map(const Graph& graph, const std::string& path, std::string& error);

// How long a play item plays, in seconds, from `start_sector` (an absolute disc sector, 0 for
// the file's start) to the end of its file. Nothing when the file cannot be read.
std::optional<double> item_seconds(const std::string& path, std::int32_t start_sector);

// The still as a picture `width` pixels wide (the height by its aspect), XRGB8888, with its
// areas drawn on it. An empty picture of 4:3 when the file has no picture to decode.
struct Thumbnail {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    bool decoded = false;  // false: the play item gave no picture
};
Thumbnail make_thumbnail(const Still& still, int width);

}  // namespace plat::pbcmap
