// The map laid out by Graphviz (dot) and written as SVG, PNG, PDF or dot. Thumbnails are PNG
// files in a private folder while Graphviz lays out and draws; an SVG then gets them as data
// URIs, a .dot file as files beside it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/devices/mpeg/snapshot.h"
#include "platform/pbcmap.h"

// After our own headers: Graphviz defines TRUE and FALSE as macros.
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

namespace plat::pbcmap {
namespace {

namespace fs = std::filesystem;

// Turns a graph of nodes and edges into a picture file. write_map takes the format from the file's
// extension, writes the thumbnails as PNG files to a scratch folder, builds a Graphviz graph whose
// labels name those files, and has dot lay it out. SVG and dot output is rendered into memory
// first, because the scratch paths in it must be replaced before it is saved; PNG and PDF go
// straight to a file. The scratch folder has to last until rendering is over, since Graphviz reads
// the pictures by path. Graphviz's messages gather in one string that is shared by the whole
// process.
constexpr int kThumbnailWidth = 264;

// Graphviz's error texts while one map is made (it reports through a callback).
std::string& graphviz_errors() {
    // A static, because the callback is handed nothing but the message; write_map clears it before
    // each map.
    static std::string text;
    return text;
}
int collect_error(char* message) {
    // The limit is tested before adding, so the text can end a little over it: 990 bytes plus a
    // 50-byte message gives 1040. After that, further messages are dropped.
    if (message && graphviz_errors().size() < 1000) graphviz_errors() += message;
    return 0;
}

struct ContextFree {
    void operator()(GVC_t* c) const { gvFreeContext(c); }
};
struct GraphClose {
    void operator()(Agraph_t* g) const { agclose(g); }
};

// A folder that is removed with everything in it when the map is done.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        // mkdtemp needs the six X at the end and overwrites them in place, which is why the
        // pattern is a string that can be changed.
        std::string pattern = (fs::temp_directory_path(ec) / "vornet-map-XXXXXX").string();
        // The path is written into Graphviz's output and found there again: it must read the
        // same in every format, so it holds no character that any of them escapes.
        const bool plain = pattern.find_first_not_of(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") == std::string::npos;
        // A temporary folder such as "/tmp/my files" fails the test because of its space, and /tmp
        // itself is used instead.
        if (ec || !plain) pattern = "/tmp/vornet-map-XXXXXX";
        // On failure path_ stays empty, which is how write_map notices; it then reads errno for
        // the reason.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code form keeps remove_all from throwing out of a destructor.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // A copy would delete the same folder when it goes, while the first object still relies on it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string html_text(const std::string& text) {
    std::string out;
    // The bytes are taken as unsigned, so that those from 0x80 up compare as 128 to 255 and not as
    // negative numbers. The Latin-1 byte 0xE9 becomes "&#233;".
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

std::string base64(const std::vector<std::uint8_t>& data) {
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        // Bytes missing from the last group count as zero. The single byte 0x4D gives n =
        // 0x4D0000, whose first two digits are 19 and 16, so the result is "TQ==".
        const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                                (i + 2 < data.size() ? data[i + 2] : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// A plain (not HTML) label: Graphviz reads backslashes in it as escapes and the text as UTF-8;
// the bytes of a disc are Latin-1.
std::string plain_text(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        // With the extra backslash, a heading that holds \n as two characters shows both instead
        // of breaking the line.
        if (c == '\\' || c == '"') out += '\\';
        if (c < 0x20) {
            out += ' ';
        } else if (c >= 0x80) {
            // Latin-1 codes equal the first 256 Unicode code points, so two UTF-8 bytes are
            // enough: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void set(void* object, const char* name, const std::string& value) {
    // agsafeset first declares the attribute with the empty default if the graph does not know it
    // yet, so no attribute has to be declared beforehand. Graphviz keeps its own copy of the
    // value, so a temporary string will do.
    agsafeset(object, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

std::string label_for(const Node& node, const std::string& image) {
    // A table of one column: the heading in bold, then the picture if there is one, then a row for
    // each line. Text from the node goes through html_text, as a stray < or & would break the
    // markup.
    std::string html = "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\">";
    html += "<TR><TD ALIGN=\"LEFT\"><B>" + html_text(node.heading) + "</B></TD></TR>";
    if (!image.empty()) html += "<TR><TD><IMG SRC=\"" + html_text(image) + "\"/></TD></TR>";
    for (const std::string& line : node.lines) html += "<TR><TD ALIGN=\"LEFT\">" + html_text(line) + "</TD></TR>";
    return html + "</TABLE>";
}

void style_node(Agraph_t* g, Agnode_t* n, const Node& node, const std::string& image) {
    set(n, "fontname", "DejaVu Sans");
    set(n, "fontsize", "11");
    switch (node.kind) {
        case NodeKind::end_list:
            set(n, "shape", "doublecircle");
            set(n, "style", "filled");
            set(n, "fillcolor", "#d9d9d9");
            set(n, "label", plain_text(node.heading) + "\\nend");
            // These calls come after the plain ones on purpose: setting an attribute again
            // replaces its value, so "filled" becomes "filled,dashed".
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
            // agstrdup_html marks the string as HTML; set would make it a plain label that shows
            // the tags as text. The image is passed as empty here, so a broken node is drawn
            // without a thumbnail.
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
    // Stands after the switch so that the thick outline goes on top of whichever style the kind
    // chose.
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
    // Comes last so that red wins over the selection's own colours. A timeout to a broken node
    // keeps its dashes and turns red as well.
    if (to_broken) {
        set(e, "color", "#c0392b");
        set(e, "fontcolor", "#c0392b");
    }
}

// Replaces every occurrence of `from` in `text`.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // An empty string is found at every position, so the loop below would not end.
    if (from.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
    // The bytes go to a neighbouring file that is then renamed over the target. A write that fails
    // halfway leaves an earlier file at `path` as it was.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed by hand before the test: buffered bytes may reach the disk only now, and a full
        // disk would show up here.
        out.close();
        if (!out) {
            // The message is built before the remove, which may change errno.
            error = "cannot write " + path + ": " + std::strerror(errno);
            std::remove(part.c_str());
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(part.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string format_for_path(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    // The extension includes its dot, hence the length of 4. "map.SVG" gives "svg"; "map.jpeg" and
    // a name without an extension give the empty string, which write_map reports as an error.
    for (const char* f : {"svg", "png", "pdf", "dot"})
        if (ext.size() == 4 && strcasecmp(ext.c_str() + 1, f) == 0) return f;
    return "";
}

bool write_map(const Graph& graph, const std::string& path, std::string& error) {
    const std::string format = format_for_path(path);
    if (format.empty()) {
        error = "cannot tell the picture's format from " + path + " (use .svg, .png, .pdf or .dot)";
        return false;
    }
    // Declared ahead of the Graphviz objects, so it is destroyed after them, on the early returns
    // too.
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }

    // The thumbnails, as PNG files Graphviz can measure and draw.
    std::map<std::string, std::string> images;  // node name -> PNG file
    for (const Node& node : graph.nodes) {
        if (!node.still) continue;
        const Thumbnail t = make_thumbnail(*node.still, kThumbnailWidth);
        const std::vector<std::uint8_t> png = mpeg::encode_png(t.pixels.data(), t.width, t.height);
        const std::string file = scratch.path() + "/" + node.name + ".png";
        // An empty PNG means that encoding failed; in that case there may be no further reason to
        // append.
        if (png.empty() || !write_file(file, std::string(png.begin(), png.end()), error)) {
            error = "cannot make the thumbnail of " + node.name + (error.empty() ? "" : ": " + error);
            return false;
        }
        images[node.name] = file;
    }

    // Without this, a failure could be reported with messages left over from an earlier map.
    graphviz_errors().clear();
    agseterrf(&collect_error);
    // The context is created before the graph and so is freed after it, as locals are destroyed in
    // reverse order.
    std::unique_ptr<GVC_t, ContextFree> gvc(gvContext());
    if (!gvc) {
        error = "Graphviz cannot start";
        return false;
    }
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
        // The last argument asks for the node to be created if it is missing. Nodes are identified
        // by name, so two entries with the same name would share one Graphviz node.
        Agnode_t* n = agnode(g.get(), const_cast<char*>(node.name.c_str()), 1);
        const auto image = images.find(node.name);
        style_node(g.get(), n, node, image == images.end() ? "" : image->second);
        nodes[node.name] = n;
        // Kept by name because an edge knows only the names of its ends, while style_edge needs to
        // know whether the target is broken.
        broken[node.name] = node.kind == NodeKind::broken;
    }
    int count = 0;
    for (const Edge& edge : graph.edges) {
        const auto from = nodes.find(edge.from), to = nodes.find(edge.to);
        // An edge whose start or end is not among the nodes is left out of the picture.
        if (from == nodes.end() || to == nodes.end()) continue;
        // Each edge gets its own key (e1, e2, ...), so several edges between the same two nodes
        // stay separate, each with its label.
        const std::string name = "e" + std::to_string(++count);
        Agedge_t* e = agedge(g.get(), from->second, to->second, const_cast<char*>(name.c_str()), 1);
        if (e) style_edge(e, edge, broken[edge.to]);
    }

    // The layout measures the thumbnails, so their files must exist by now.
    if (gvLayout(gvc.get(), g.get(), "dot") != 0) {
        error = "Graphviz cannot lay the map out" + (graphviz_errors().empty() ? "" : ": " + graphviz_errors());
        return false;
    }
    bool ok = true;
    if (format == "svg" || format == "dot") {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(gvc.get(), g.get(), format.c_str(), &data, &length) != 0 || !data) {
            error = "Graphviz cannot draw the map as " + format;
            ok = false;
        } else {
            std::string text(data, length);
            gvFreeRenderData(data);
            const fs::path out(path);
            for (const auto& [name, file] : images) {
                std::ifstream in(file, std::ios::binary);
                std::stringstream bytes;
                bytes << in.rdbuf();
                const std::string png = bytes.str();
                // The quotes are part of the search, so only a whole attribute value matches and
                // not a piece of a longer path.
                if (format == "svg") {
                    replace_all(text, "\"" + file + "\"",
                                "\"data:image/png;base64," + base64({png.begin(), png.end()}) + "\"");
                } else {
                    // For "out/menu.dot" and a node named "s1" the thumbnail is written to
                    // "out/menu-s1.png". The dot text names just "menu-s1.png", so the files can
                    // be moved together.
                    const std::string beside = out.stem().string() + "-" + name + ".png";
                    const std::string beside_path = (out.parent_path() / beside).string();
                    if (!write_file(beside_path, png, error)) {
                        ok = false;
                        break;
                    }
                    replace_all(text, "\"" + file + "\"", "\"" + beside + "\"");
                }
            }
            // The map itself is written last, when every file it refers to is in place.
            if (ok) ok = write_file(path, text, error);
        }
    } else {
        // The format is passed separately, so the .part ending does not affect what Graphviz
        // draws.
        const std::string part = path + ".part";
        if (gvRenderFilename(gvc.get(), g.get(), format.c_str(), part.c_str()) != 0) {
            error = "Graphviz cannot draw the map as " + format +
                    (graphviz_errors().empty() ? "" : ": " + graphviz_errors());
            std::remove(part.c_str());
            ok = false;
        } else if (std::rename(part.c_str(), path.c_str()) != 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            std::remove(part.c_str());
            ok = false;
        }
    }
    // The layout data hangs on the graph and must be released while both graph and context still
    // exist, so before the deleters run.
    gvFreeLayout(gvc.get(), g.get());
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return ok;
}

}  // namespace plat::pbcmap
