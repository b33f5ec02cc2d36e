// The map's layout module: Graphviz (dot) lays the graph out and draws it. Loaded only by
// --pbc-map, so playing never maps Graphviz.
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/pbcmap/layout.h"

// After our own headers: Graphviz defines TRUE and FALSE as macros.
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

namespace plat::pbcmap {
namespace {

// Graphviz's error texts while one map is made (it reports through a callback).
std::string& graphviz_errors() {
    // One string shared by collect_error and draw(), because the callback is a bare function with
    // nowhere to carry a context. draw() clears it first, so a reason holds no words from an
    // earlier map.
    static std::string text;
    return text;
}
int collect_error(char* message) {
    // The length is tested before the append, so the text may pass 1000 bytes by part of one
    // message; later messages are dropped.
    if (message && graphviz_errors().size() < 1000) graphviz_errors() += message;
    return 0;
}

// Lets unique_ptr hand the context back through Graphviz's own call on each way out of draw().
struct ContextFree {
    void operator()(GVC_t* c) const { gvFreeContext(c); }
};
struct GraphClose {
    void operator()(Agraph_t* g) const { agclose(g); }
};

// Makes text fit for an HTML-like label. The loop variable is unsigned so that high bytes compare
// as 128 to 255 even where plain char is signed: byte 0xE9 becomes "&#233;", a tab or newline a
// space.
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
            // The two-byte UTF-8 form, enough for 0x80 to 0xFF: 0xE9 gives 0xC3 (0xC0 | 3) and
            // 0xA9 (0x80 | 0x29).
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The last argument is the default: an attribute the graph does not know yet is declared with "",
// so objects that never set it keep an empty value.
void set(void* object, const char* name, const std::string& value) {
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

std::string label_for(const Node& node, const std::string& image) {
    std::string html = "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\">";
    html += "<TR><TD ALIGN=\"LEFT\"><B>" + html_text(node.heading) + "</B></TD></TR>";
    // The map's writer looks for this path between quotes in the svg or dot output, so it must
    // come through html_text unchanged; letters, digits and "/._-" do.
    if (!image.empty()) html += "<TR><TD><IMG SRC=\"" + html_text(image) + "\"/></TD></TR>";
    for (const std::string& line : node.lines) html += "<TR><TD ALIGN=\"LEFT\">" + html_text(line) + "</TD></TR>";
    return html + "</TABLE>";
}

// Only play and selection lists pass `image` on to their label; the other kinds are drawn without
// a thumbnail.
void style_node(Agraph_t* g, Agnode_t* n, const Node& node, const std::string& image) {
    set(n, "fontname", "DejaVu Sans");
    set(n, "fontsize", "11");
    switch (node.kind) {
        // The line break before "end" is joined on after plain_text, which would double its
        // backslash and show it as text.
        case NodeKind::end_list:
            set(n, "shape", "doublecircle");
            set(n, "style", "filled");
            set(n, "fillcolor", "#d9d9d9");
            set(n, "label", plain_text(node.heading) + "\\nend");
            // Comes after the plain style above, since a second set of the same attribute replaces
            // the first.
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
            // The label has to be made by agstrdup_html: through set() Graphviz would take the
            // table's markup as literal text.
            agsafeset(n, const_cast<char*>("label"), agstrdup_html(g, const_cast<char*>(label_for(node, "").c_str())),
                      const_cast<char*>(""));
            break;
        case NodeKind::next_disc:
            set(n, "shape", "folder");
            set(n, "style", node.missing ? "filled,dashed" : "filled");
            set(n, "fillcolor", "#e4f4e4");
            agsafeset(n, const_cast<char*>("label"), agstrdup_html(g, const_cast<char*>(label_for(node, "").c_str())),
                      const_cast<char*>(""));
            break;
        case NodeKind::play_list:
        case NodeKind::selection_list:
            set(n, "shape", "box");
            set(n, "style", node.unreached ? "rounded,filled,dashed" : "rounded,filled");
            set(n, "fillcolor", node.kind == NodeKind::play_list ? "#e8f1fb" : "#fdf3d8");
            if (node.unreached) set(n, "color", "#c0392b");
            agsafeset(n, const_cast<char*>("label"),
                      agstrdup_html(g, const_cast<char*>(label_for(node, image).c_str())), const_cast<char*>(""));
            break;
    }
    // Outside the switch, so the start of the walk gets its thick outline whatever its kind.
    if (node.first) set(n, "penwidth", "3");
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
    // Last, so that red replaces the colours of a selection; a timeout keeps its dashes.
    if (to_broken) {
        set(e, "color", "#c0392b");
        set(e, "fontcolor", "#c0392b");
    }
}

// Builds the graph, lays it out, then renders it to `file`, or into `text` when `file` is null.
// `text` is assigned only after a successful render.
bool draw(const Graph& graph, const std::map<std::string, std::string>& images, const std::string& format,
          const char* file, std::string& text, std::string& error) {
    graphviz_errors().clear();
    agseterrf(&collect_error);
    std::unique_ptr<GVC_t, ContextFree> gvc(gvContext());
    if (!gvc) {
        error = "Graphviz cannot start";
        return false;
    }
    // Declared after the context, so it is destroyed first: the graph closes while its context
    // still exists.
    std::unique_ptr<Agraph_t, GraphClose> g(agopen(const_cast<char*>("pbc"), Agdirected, nullptr));
    if (!g) {
        error = "Graphviz cannot make a graph";
        return false;
    }
    set(g.get(), "label", plain_text(graph.title));
    set(g.get(), "labelloc", "t");
    set(g.get(), "fontname", "DejaVu Sans");
    set(g.get(), "fontsize", "14");
    set(g.get(), "nodesep", "0.4");
    set(g.get(), "ranksep", "0.6");

    std::map<std::string, Agnode_t*> nodes;
    std::map<std::string, bool> broken;
    for (const Node& node : graph.nodes) {
        // The 1 asks for creation when the name is new. A repeated name yields the same node, and
        // the later entry's attributes replace the earlier ones.
        Agnode_t* n = agnode(g.get(), const_cast<char*>(node.name.c_str()), 1);
        const auto image = images.find(node.name);
        style_node(g.get(), n, node, image == images.end() ? "" : image->second);
        nodes[node.name] = n;
        broken[node.name] = node.kind == NodeKind::broken;
    }
    int count = 0;
    for (const Edge& edge : graph.edges) {
        const auto from = nodes.find(edge.from), to = nodes.find(edge.to);
        // An edge with an unknown end is skipped; agedge needs both nodes. It also means
        // broken[edge.to] below finds an existing entry.
        if (from == nodes.end() || to == nodes.end()) continue;
        // A key of its own for each edge ("e1", "e2") keeps several links between the same two
        // lists apart, such as "next" and "3".
        const std::string name = "e" + std::to_string(++count);
        Agedge_t* e = agedge(g.get(), from->second, to->second, const_cast<char*>(name.c_str()), 1);
        if (e) style_edge(e, edge, broken[edge.to]);
    }

    // "dot" here names the layout engine, whatever the output format is.
    if (gvLayout(gvc.get(), g.get(), "dot") != 0) {
        error = "Graphviz cannot lay the map out" + (graphviz_errors().empty() ? "" : ": " + graphviz_errors());
        return false;
    }
    bool ok = true;
    if (!file) {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(gvc.get(), g.get(), format.c_str(), &data, &length) != 0 || !data) {
            error = "Graphviz cannot draw the map as " + format;
            ok = false;
        } else {
            // Copied by length before Graphviz's buffer is released.
            text.assign(data, length);
            gvFreeRenderData(data);
        }
    } else if (gvRenderFilename(gvc.get(), g.get(), format.c_str(), file) != 0) {
        error = "Graphviz cannot draw the map as " + format + (graphviz_errors().empty() ? "" : ": " + graphviz_errors());
        ok = false;
    }
    // The layout data hangs on the graph and belongs to the context, so it is freed before the two
    // owners above go.
    gvFreeLayout(gvc.get(), g.get());
    return ok;
}

}  // namespace
}  // namespace plat::pbcmap

// C linkage keeps the name as kLayoutEntry spells it for dlsym, and default visibility exports it
// even from a build that hides symbols. Only `file` may be null; the other pointers are used
// unchecked.
extern "C" __attribute__((visibility("default"))) bool vornet_draw_map(
    const plat::pbcmap::Graph* graph, const std::map<std::string, std::string>* images, const char* format,
    const char* file, std::string* text, std::string* error) {
    return plat::pbcmap::draw(*graph, *images, format, file, *text, *error);
}

// The writer's declaration and this definition must agree.
static_assert(std::is_same_v<decltype(&vornet_draw_map), plat::pbcmap::DrawMap>);
