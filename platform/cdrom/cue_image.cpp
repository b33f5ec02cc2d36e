// A cue sheet and the files it names, as an image layout.
#include <sys/stat.h>

#include "platform/cdrom/cue_sheet.h"
#include "platform/cdrom/image_layout.h"

namespace plat {
namespace {

// When the path has no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
// is the leaf.
std::string leaf_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A sheet whose one file was renamed with it: the .bin or .img of the sheet's own name.
std::string renamed_data_file(const std::string& cue_path) {
    const std::string leaf = leaf_of(cue_path);
    // Only the last dot is cut, so "disc.v2.cue" gives the stem "disc.v2"; a name without a dot is
    // kept whole.
    const std::string stem = leaf.substr(0, leaf.find_last_of('.'));
    // The order decides when both exist: .bin wins over .img. A directory of that name does not
    // count, and an empty result means that neither was found.
    for (const char* ext : {".bin", ".img"}) {
        const std::string path = find_beside(cue_path, stem + ext);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return "";
}

}  // namespace

// A sheet that cannot be read or parsed also answers true, so false means that the sheet was
// understood and none of its names leads to data_path.
bool cue_sheet_names(const std::string& cue_path, const std::string& data_path) {
    std::string text, why, error;
    CueSheet sheet;
    if (!read_image_text(cue_path, kCueMaxBytes, text, why) || !parse_cue_sheet(text, sheet, error)) return true;
    for (const std::string& name : sheet.files)
        if (same_file(find_beside(cue_path, name), data_path)) return true;
    return false;
}

bool read_cue_layout(const std::string& cue_path, ImageLayout& layout, std::string& error) {
    std::string text;
    std::string why;
    if (!read_image_text(cue_path, kCueMaxBytes, text, why)) {
        error = "the cue sheet " + why;
        return false;
    }
    CueSheet sheet;
    if (!parse_cue_sheet(text, sheet, error)) {
        error = "bad cue sheet: " + error;
        return false;
    }
    // The reset comes after the parse, so a sheet that is refused up to here leaves the caller's
    // layout untouched. A failure further down leaves it partly filled.
    layout = ImageLayout{};
    layout.name = cue_path;
    std::vector<std::uint64_t> sizes;
    // Device and inode of the files opened so far. The parser refuses only names spelled alike;
    // this finds one file reached by two names, such as through a link.
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        const std::string& name = sheet.files[f];
        std::string path = find_beside(cue_path, name);
        std::uint64_t bytes = 0;
        FileHandle file = open_image_file(path, bytes, why);
        // The test compares the wording that open_image_file puts in `why`, so the two must change
        // together. With several files a missing one is an error, since one renamed file could not
        // be matched to one of several names.
        if (file.get() < 0 && why == "is missing" && sheet.files.size() == 1) {
            // Renamed with its sheet ("holiday.cue" still naming "menu4.bin" beside holiday.bin).
            const std::string renamed = renamed_data_file(cue_path);
            if (!renamed.empty()) {
                path = renamed;
                file = open_image_file(path, bytes, why);
                layout.note = "the cue sheet names \"" + printable(name) + "\", which is not there; reading \"" +
                              printable(leaf_of(renamed)) + "\" instead";
            }
        }
        if (file.get() < 0) {
            error = "the data file \"" + printable(name) + "\" named by the cue sheet " + why;
            return false;
        }
        struct stat st {};
        const bool known = ::fstat(file.get(), &st) == 0;
        if (known) {
            for (const auto& [dev, ino] : seen)
                if (dev == st.st_dev && ino == st.st_ino) {
                    error = "bad cue sheet: line " + std::to_string(sheet.file_lines[f]) + ": the file \"" +
                            printable(name) + "\" is named twice";
                    return false;
                }
            seen.emplace_back(st.st_dev, st.st_ino);
        }
        if (bytes == 0) {
            error = "the data file \"" + printable(name) + "\" is empty";
            return false;
        }
        // sizes and layout.files grow in step with sheet.files, because lay_out_cue_sheet takes
        // the sizes by file index and puts the same index in the extents.
        sizes.push_back(bytes);
        layout.files.push_back({path, name});
    }
    if (!lay_out_cue_sheet(sheet, sizes, layout, error)) {
        error = "bad cue sheet: " + error;
        return false;
    }
    return check_image_layout(layout, sizes, error);
}

}  // namespace plat
