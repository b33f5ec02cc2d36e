// A cue sheet and the files it names, as an image layout.
#include <sys/stat.h>

#include "platform/cdrom/cue_sheet.h"
#include "platform/cdrom/image_layout.h"

namespace plat {

// Works in a fixed order: read the text, parse it, open each named file for its size, lay out the
// sectors, check the result. The layout is reset only once parsing has succeeded, and a later
// failure can leave it partly filled.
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
    layout = ImageLayout{};
    layout.name = cue_path;
    std::vector<std::uint64_t> sizes;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        const std::string& name = sheet.files[f];
        const std::string path = beside(cue_path, name);
        std::uint64_t bytes = 0;
        const FileHandle file = open_image_file(path, bytes, why);
        if (file.get() < 0) {
            error = "the data file \"" + printable(name) + "\" named by the cue sheet " + why;
            return false;
        }
        struct stat st {};
        const bool known = ::fstat(file.get(), &st) == 0;
        if (known) {
            // Device and inode are compared because two different names can reach one file through
            // a link, which the name comparison in parse_cue_sheet cannot notice. If fstat fails,
            // the file skips this test.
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
        // sizes and layout.files grow together in the order of sheet.files, so the file number in
        // a CueIndex picks the matching entry in both.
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
