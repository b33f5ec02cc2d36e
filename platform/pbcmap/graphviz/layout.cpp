// The map's layout module: Graphviz (dot) lays the graph out and draws it. Loaded only by
// --pbc-map, so playing never maps Graphviz.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/pbcmap/layout.h"

// After our own headers: Graphviz defines TRUE and FALSE as macros.
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

namespace plat::pbcmap {
namespace {

// Graphviz's error texts while one map is made (it reports through a callback).
std::string& graphviz_errors() {
    static std::string text;
    return text;
}
int collect_error(char* message) {
    if (message && graphviz_errors().size() < 1000) graphviz_errors() += message;
    return 0;
}

// One Graphviz context for the life of the process: its text-measuring plugin keeps the last font
// name it was asked for across contexts, so a second context would measure with freed memory.
GVC_t* graphviz() {
    static GVC_t* const context = gvContext();
    return context;
}

struct GraphClose {
    void operator()(Agraph_t* g) const { agclose(g); }
};

std::string html_text(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (c < 0x20) out += ' ';
                else if (c >= 0x80) out += "&#" + std::to_string(c) + ';';  // disc bytes, as Latin-1
                else out += static_cast<char>(c);
        }
    }
    return out;
}

// A plain (not HTML) label: Graphviz reads backslashes in it as escapes and the text as UTF-8;
// the bytes of a disc are Latin-1.
std::string plain_text(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c < 0x20) {
            out += ' ';
        } else if (c >= 0x80) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

std::string label_for(const Node& node, const std::string& image, const std::vector<std::string>& more) {
    std::string html = "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\">";
    html += "<TR><TD ALIGN=\"LEFT\"><B>" + html_text(node.heading) + "</B></TD></TR>";
    if (!image.empty()) html += "<TR><TD><IMG SRC=\"" + html_text(image) + "\"/></TD></TR>";
    for (const std::string& line : node.lines) html += "<TR><TD ALIGN=\"LEFT\">" + html_text(line) + "</TD></TR>";
    for (const std::string& line : more)
        html += "<TR><TD ALIGN=\"LEFT\"><I>" + html_text(line) + "</I></TD></TR>";
    return html + "</TABLE>";
}

// How a map is laid out. Graphviz's dot ranks every arrow and threads a chain of hidden nodes
// through each rank an arrow crosses, so a map whose links run back over many ranks (every list
// of a karaoke menu returning to it, a chain of lists that all return to the first) costs minutes
// and gigabytes. A small map keeps every link as an arrow; a larger one ranks the lists by the
// walk from the first list only (each list one rank below the list that first leads to it), draws
// the other links between neighbouring ranks as arrows that do not rank, and writes in their
// list's box the links back (previous, return: on a karaoke disc every list has both) and those
// that run over several ranks. Dot's own searches are bounded there too, so the time grows with the lists.
constexpr std::size_t kPlainMostLists = 40;
constexpr std::size_t kPlainMostLinks = 150;
constexpr std::size_t kMostFreeArrows = 2000;   // arrows that do not rank, on a large map
constexpr std::size_t kMostWrittenLines = 8;    // links written in one box

struct Plan {
    bool plain = true;
    std::map<std::string, int> rank;                          // large maps: the walk's depth of each list
    std::vector<bool> tree;                                   // by edge: the link that first reaches its list
    std::vector<bool> drawn;                                  // by edge: an arrow (else written in the box)
    std::map<std::string, std::vector<std::string>> written;  // by list: its links that are not drawn
    std::size_t not_drawn = 0;
    bool across = false;  // ranks left to right: a menu of many selections makes one wide rank
};

Plan plan_for(const Graph& graph) {
    Plan plan;
    plan.tree.assign(graph.edges.size(), false);
    plan.drawn.assign(graph.edges.size(), true);
    if (graph.nodes.size() <= kPlainMostLists && graph.edges.size() <= kPlainMostLinks) return plan;
    plan.plain = false;

    std::map<std::string, std::vector<std::size_t>> out;  // list -> its edges
    for (std::size_t i = 0; i < graph.edges.size(); ++i) out[graph.edges[i].from].push_back(i);
    // Breadth first from the first list, then from every list no walk reaches yet (in the
    // order the reader found them), each such list starting a walk of its own at rank 0.
    std::vector<const Node*> roots;
    for (const Node& node : graph.nodes)
        if (node.first) roots.push_back(&node);
    for (const Node& node : graph.nodes) roots.push_back(&node);
    for (const Node* root : roots) {
        if (plan.rank.count(root->name)) continue;
        std::deque<std::string> queue{root->name};
        plan.rank[root->name] = 0;
        while (!queue.empty()) {
            const std::string from = queue.front();
            queue.pop_front();
            for (const std::size_t i : out[from]) {
                const std::string& to = graph.edges[i].to;
                if (plan.rank.count(to)) continue;
                plan.rank[to] = plan.rank[from] + 1;
                plan.tree[i] = true;
                queue.push_back(to);
            }
        }
    }
    std::map<int, std::size_t> widths;  // rank -> lists in it
    for (const auto& [name, rank] : plan.rank) ++widths[rank];
    std::size_t widest = 0;
    for (const auto& [rank, width] : widths) widest = std::max(widest, width);
    plan.across = widest > widths.size();
    std::size_t arrows = 0;
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const Edge& edge = graph.edges[i];
        const auto from = plan.rank.find(edge.from), to = plan.rank.find(edge.to);
        if (plan.tree[i] || from == plan.rank.end() || to == plan.rank.end()) continue;
        if (!edge.back && std::abs(from->second - to->second) <= 1 && arrows < kMostFreeArrows) {
            ++arrows;
            continue;
        }
        plan.drawn[i] = false;
        ++plan.not_drawn;
        std::vector<std::string>& lines = plan.written[edge.from];
        if (lines.size() < kMostWrittenLines) lines.push_back(edge.label + " to " + edge.to);
        else if (lines.size() == kMostWrittenLines) lines.push_back("and more links");
    }
    return plan;
}

// What the map's title says when links were written in the boxes instead of drawn.
std::string simplified_note(const Plan& plan) {
    if (plan.plain) return "";
    std::string note = "simplified: " + std::to_string(plan.rank.size()) + " lists ranked by the walk from the first";
    if (plan.not_drawn)
        note += "; " + std::to_string(plan.not_drawn) + " links (previous, return, and those over several ranks) are written in their list's box";
    return note;
}

void style_node(Agraph_t* g, Agnode_t* n, const Node& node, const std::string& image,
                const std::vector<std::string>& written) {
    set(n, "fontname", "DejaVu Sans");
    set(n, "fontsize", "11");
    switch (node.kind) {
        case NodeKind::end_list:
            set(n, "shape", "doublecircle");
            set(n, "style", "filled");
            set(n, "fillcolor", "#d9d9d9");
            set(n, "label", plain_text(node.heading) + "\\nend");
            if (node.unreached) {
                set(n, "style", "filled,dashed");
                set(n, "color", "#c0392b");
                set(n, "tooltip", "in the list table; no walk from the first list reaches it");
            }
            break;
        case NodeKind::broken:
            set(n, "shape", "octagon");
            set(n, "style", "filled");
            set(n, "color", "#c0392b");
            set(n, "fillcolor", "#f9d6d2");
            agsafeset(n, const_cast<char*>("label"), agstrdup_html(g, const_cast<char*>(label_for(node, "", written).c_str())),
                      const_cast<char*>(""));
            break;
        case NodeKind::next_disc:
            set(n, "shape", "folder");
            set(n, "style", node.missing ? "filled,dashed" : "filled");
            set(n, "fillcolor", "#e4f4e4");
            agsafeset(n, const_cast<char*>("label"), agstrdup_html(g, const_cast<char*>(label_for(node, "", written).c_str())),
                      const_cast<char*>(""));
            break;
        case NodeKind::play_list:
        case NodeKind::selection_list:
            set(n, "shape", "box");
            set(n, "style", node.unreached ? "rounded,filled,dashed" : "rounded,filled");
            set(n, "fillcolor", node.kind == NodeKind::play_list ? "#e8f1fb" : "#fdf3d8");
            if (node.unreached) set(n, "color", "#c0392b");
            agsafeset(n, const_cast<char*>("label"),
                      agstrdup_html(g, const_cast<char*>(label_for(node, image, written).c_str())), const_cast<char*>(""));
            break;
    }
    if (node.first) set(n, "penwidth", "3");
    if (node.damaged) {
        set(n, "fillcolor", "#f4b6b0");
        set(n, "class", "damaged");
    }
}

void style_edge(Agedge_t* e, const Edge& edge, bool to_broken) {
    set(e, "label", plain_text(edge.label));
    set(e, "fontname", "DejaVu Sans");
    set(e, "fontsize", "10");
    switch (edge.kind) {
        case EdgeKind::selection: set(e, "color", "#b7791f"); set(e, "fontcolor", "#8a5a12"); break;
        case EdgeKind::timeout: set(e, "style", "dashed"); break;
        case EdgeKind::link: break;
    }
    if (to_broken) {
        set(e, "color", "#c0392b");
        set(e, "fontcolor", "#c0392b");
    }
}

bool draw(const Graph& graph, const std::map<std::string, std::string>& images, const std::string& format,
          const char* file, std::string& text, std::string& error) {
    graphviz_errors().clear();
    agseterrf(&collect_error);
    GVC_t* const gvc = graphviz();
    if (!gvc) {
        error = "Graphviz cannot start";
        return false;
    }
    std::unique_ptr<Agraph_t, GraphClose> g(agopen(const_cast<char*>("pbc"), Agdirected, nullptr));
    if (!g) {
        error = "Graphviz cannot make a graph";
        return false;
    }
    const Plan plan = plan_for(graph);
    const std::string note = simplified_note(plan);
    set(g.get(), "label", plain_text(graph.title) + (note.empty() ? "" : "\\n" + plain_text(note)));
    set(g.get(), "labelloc", "t");
    set(g.get(), "fontname", "DejaVu Sans");
    set(g.get(), "fontsize", "14");
    set(g.get(), "nodesep", "0.4");
    set(g.get(), "ranksep", "0.6");
    if (!plan.plain) {
        // Dot's searches bounded: the network simplex passes and the crossing reduction's rounds.
        set(g.get(), "nslimit", "4");
        set(g.get(), "nslimit1", "4");
        set(g.get(), "mclimit", "0.3");
        set(g.get(), "remincross", "false");
        if (plan.across) set(g.get(), "rankdir", "LR");
    }

    std::map<std::string, Agnode_t*> nodes;
    std::map<std::string, bool> broken;
    static const std::vector<std::string> kNothing;
    for (const Node& node : graph.nodes) {
        Agnode_t* n = agnode(g.get(), const_cast<char*>(node.name.c_str()), 1);
        const auto image = images.find(node.name);
        const auto written = plan.written.find(node.name);
        style_node(g.get(), n, node, image == images.end() ? "" : image->second,
                   written == plan.written.end() ? kNothing : written->second);
        nodes[node.name] = n;
        broken[node.name] = node.kind == NodeKind::broken;
    }
    int count = 0;
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const Edge& edge = graph.edges[i];
        const auto from = nodes.find(edge.from), to = nodes.find(edge.to);
        if (from == nodes.end() || to == nodes.end() || !plan.drawn[i]) continue;
        const std::string name = "e" + std::to_string(++count);
        Agedge_t* e = agedge(g.get(), from->second, to->second, const_cast<char*>(name.c_str()), 1);
        if (!e) continue;
        style_edge(e, edge, broken[edge.to]);
        if (!plan.plain && !plan.tree[i]) {
            // Not ranked; its name beside the arrow's start: dot 2.43 frees the rank it is
            // working on when a link within one rank carries a label.
            set(e, "constraint", "false");
            set(e, "label", "");
            set(e, "taillabel", plain_text(edge.label));
        }
    }

    if (gvLayout(gvc, g.get(), "dot") != 0) {
        error = "Graphviz cannot lay the map out" + (graphviz_errors().empty() ? "" : ": " + graphviz_errors());
        return false;
    }
    bool ok = true;
    if (!file) {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(gvc, g.get(), format.c_str(), &data, &length) != 0 || !data) {
            error = "Graphviz cannot draw the map as " + format;
            ok = false;
        } else {
            text.assign(data, length);
            gvFreeRenderData(data);
        }
    } else if (gvRenderFilename(gvc, g.get(), format.c_str(), file) != 0) {
        error = "Graphviz cannot draw the map as " + format + (graphviz_errors().empty() ? "" : ": " + graphviz_errors());
        ok = false;
    }
    gvFreeLayout(gvc, g.get());
    return ok;
}

}  // namespace
}  // namespace plat::pbcmap

extern "C" __attribute__((visibility("default"))) bool vornet_draw_map(
    const plat::pbcmap::Graph* graph, const std::map<std::string, std::string>* images, const char* format,
    const char* file, std::string* text, std::string* error) {
    return plat::pbcmap::draw(*graph, *images, format, file, *text, *error);
}

// The writer's declaration and this definition must agree.
static_assert(std::is_same_v<decltype(&vornet_draw_map), plat::pbcmap::DrawMap>);
