// The map written as SVG, PNG, PDF or dot; the layout module lays it out and draws it. Thumbnails
// are PNG files in a private folder while Graphviz lays out and draws; an SVG then gets them as
// data URIs, a .dot file as files beside it.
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
#include "platform/i18n.h"
#include "platform/module.h"
#include "platform/pbcmap.h"
#include "platform/pbcmap/layout.h"

namespace plat::pbcmap {
namespace {

namespace fs = std::filesystem;

// Saves a graph as a picture file and leaves the drawing to a module loaded at run time. write_map
// settles the format, puts the thumbnails in a scratch folder and calls the module's one entry
// function with the graph and the paths of the thumbnails. For SVG and dot it gets text back,
// swaps the scratch paths for embedded data or for files beside the map, and writes the result.
// For PNG and PDF the module writes a partial file, which is renamed when complete.
constexpr int kThumbnailWidth = 264;

// The layout module, opened at the first map: Graphviz is mapped only by --pbc-map.
DrawMap layout_module(std::string& error) {
    constexpr const char* kModule = "vornet-pbc-map.so";
    static void* entry = nullptr;
    if (!entry) {
        std::string why;
        // Graphviz is recommended by the package, not required: without it --pbc-map fails (1)
        // naming the package to install.
        void* module = open_module(kModule, why, "Graphviz", "libgvc6");
        entry = module ? module_entry(module, kModule, kLayoutEntry, why) : nullptr;
        if (!entry) error = formatted(_("cannot lay the map out: %s"), why.c_str());
    }
    return reinterpret_cast<DrawMap>(entry);
}

// A folder that is removed with everything in it when the map is done.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "vornet-map-XXXXXX").string();
        // The path is written into Graphviz's output and found there again: it must read the
        // same in every format, so it holds no character that any of them escapes.
        const bool plain = pattern.find_first_not_of(
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") == std::string::npos;
        // Also taken when no temporary folder is found: the path is then empty and the pattern
        // would be a relative one.
        if (ec || !plain) pattern = "/tmp/vornet-map-XXXXXX";
        // mkdtemp replaces the X characters in place, so `pattern` now holds the real name.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // One object owns one folder; a copy's destructor would remove it too early.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string base64(const std::vector<std::uint8_t>& data) {
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        // The two bytes 0x4D 0x61 give n = 0x4D6100 and the digits 19, 22 and 4; the third byte is
        // missing, so '=' fills the last place: "TWE=".
        const std::uint32_t n = (std::uint32_t{data[i]} << 16) | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                                (i + 2 < data.size() ? data[i + 2] : 0);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// Replaces every occurrence of `from` in `text`.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // Guards the loop, which would find an empty string again and again.
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool write_file(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            error = fill(_("cannot write {}: {}"), path, std::strerror(errno));
            std::remove(part.c_str());
            return false;
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        error = fill(_("cannot write {}: {}"), path, std::strerror(errno));
        std::remove(part.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string format_for_path(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    // strcasecmp starts behind the dot, so "menu.Pdf" gives "pdf"; what is returned is the
    // lower-case name that the comparisons in write_map expect.
    for (const char* f : {"svg", "png", "pdf", "dot"})
        if (ext.size() == 4 && strcasecmp(ext.c_str() + 1, f) == 0) return f;
    return "";
}

bool write_map(const Graph& graph, const std::string& path, std::string& error) {
    const std::string format = format_for_path(path);
    if (format.empty()) {
        error = fill(_("cannot tell the picture's format from {} (use .svg, .png, .pdf or .dot)"), path);
        return false;
    }
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        error = fill(_("cannot make a temporary folder: {}"), std::strerror(errno));
        return false;
    }

    // The thumbnails, as PNG files Graphviz can measure and draw.
    std::map<std::string, std::string> images;  // node name -> PNG file
    for (const Node& node : graph.nodes) {
        if (!node.still) continue;
        const Thumbnail t = make_thumbnail(*node.still, kThumbnailWidth);
        const std::vector<std::uint8_t> png = mpeg::encode_png(t.pixels.data(), t.width, t.height);
        const std::string file = scratch.path() + "/" + node.name + ".png";
        if (png.empty() || !write_file(file, std::string(png.begin(), png.end()), error)) {
            error = error.empty() ? fill(_("cannot make the thumbnail of {}"), node.name)
                                  : fill(_("cannot make the thumbnail of {}: {}"), node.name, error);
            return false;
        }
        images[node.name] = file;
    }

    const DrawMap draw = layout_module(error);
    if (!draw) return false;
    bool ok = true;
    if (format == "svg" || format == "dot") {
        std::string text;
        ok = draw(&graph, &images, format.c_str(), nullptr, &text, &error);
        std::vector<std::string> written;  // thumbnails beside a .dot file, removed if the map is not
        if (ok) {
            const fs::path out(path);
            for (const auto& [name, file] : images) {
                std::ifstream in(file, std::ios::binary);
                std::stringstream bytes;
                bytes << in.rdbuf();
                const std::string png = bytes.str();
                if (format == "svg") {
                    replace_all(text, "\"" + file + "\"",
                                "\"data:image/png;base64," + base64({png.begin(), png.end()}) + "\"");
                } else {
                    const std::string beside = out.stem().string() + "-" + name + ".png";
                    const std::string beside_path = (out.parent_path() / beside).string();
                    if (!write_file(beside_path, png, error)) {
                        ok = false;
                        break;
                    }
                    written.push_back(beside_path);
                    replace_all(text, "\"" + file + "\"", "\"" + beside + "\"");
                }
            }
            if (ok) ok = write_file(path, text, error);
        }
        // A map that could not be written (a full disk) leaves none of its thumbnails behind.
        if (!ok)
            for (const std::string& file : written) std::remove(file.c_str());
    } else {
        const std::string part = path + ".part";
        std::string unused;
        if (!draw(&graph, &images, format.c_str(), part.c_str(), &unused, &error)) {
            std::remove(part.c_str());
            ok = false;
        } else if (std::rename(part.c_str(), path.c_str()) != 0) {
            error = fill(_("cannot write {}: {}"), path, std::strerror(errno));
            std::remove(part.c_str());
            ok = false;
        }
    }
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    return ok;
}

}  // namespace plat::pbcmap
