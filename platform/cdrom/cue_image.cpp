// A cue sheet and the files it names, as an image layout.
#include <sys/stat.h>

#include "platform/cdrom/cue_sheet.h"
#include "platform/cdrom/image_layout.h"
#include "platform/i18n.h"

namespace plat {

bool read_cue_layout(const std::string& cue_path, ImageLayout& layout, std::string& error) {
    std::string text;
    std::string why;
    if (!read_image_text(cue_path, kCueMaxBytes, text, why)) {
        error = fill(_("the cue sheet {}"), why);
        return false;
    }
    CueSheet sheet;
    if (!parse_cue_sheet(text, sheet, error)) {
        error = fill(_("bad cue sheet: {}"), error);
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
            error = fill(_("the data file \"{}\" named by the cue sheet {}"), printable(name), why);
            return false;
        }
        struct stat st {};
        const bool known = ::fstat(file.get(), &st) == 0;
        if (known) {
            for (const auto& [dev, ino] : seen)
                if (dev == st.st_dev && ino == st.st_ino) {
                    error = fill(_("bad cue sheet: line {}: the file \"{}\" is named twice"),
                                 std::to_string(sheet.file_lines[f]), printable(name));
                    return false;
                }
            seen.emplace_back(st.st_dev, st.st_ino);
        }
        if (bytes == 0) {
            error = fill(_("the data file \"{}\" is empty"), printable(name));
            return false;
        }
        sizes.push_back(bytes);
        layout.files.push_back({path, name});
    }
    if (!lay_out_cue_sheet(sheet, sizes, layout, error)) {
        error = fill(_("bad cue sheet: {}"), error);
        return false;
    }
    return check_image_layout(layout, sizes, error);
}

}  // namespace plat
