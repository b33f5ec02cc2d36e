// Chooses the reader for a path the user named: by its kind (a device) or its extension.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cdrom/image_layout.h"
#include "platform/cdrom/mount_table.h"
#include "platform/cdrom/sources.h"

namespace plat {
namespace {

// The extension comes back in lower case with its dot, so "DISC.CUE" gives ".cue". A dot before
// the last slash belongs to a directory name: "/my.discs/image" has no extension and gives an
// empty text.
std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The cue sheet beside a .bin or .img of the same name, in any case.
std::string sheet_beside(const std::string& path) {
    const std::string stem = path.substr(0, path.size() - 4);
    const std::string cue = find_beside(path, stem.substr(stem.find_last_of('/') + 1) + ".cue");
    struct stat st {};
    return ::stat(cue.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? cue : "";
}

// True when the file of the same name with `ext` (in either case) is there.
bool regular_beside(const std::string& path, const char* ext) {
    struct stat st {};
    return ::stat(file_of_same_name(path, ext).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Joins a layout reader to the image source. The layout is passed by reference, so this body sees
// it as the reader left it, and it is moved from on success. When the reader failed, its reason
// stays in `why` for the caller.
std::unique_ptr<DriveSource> open_layout(bool ok, ImageLayout& layout, std::string& why) {
    if (!ok) return nullptr;
    return open_image_source(std::move(layout), why);
}

}  // namespace

std::unique_ptr<DriveSource> open_source(const std::string& path, std::string& error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<DriveSource> {
        error = printable(path) + ": " + why;
        return nullptr;
    };
    if (path.empty()) return fail("empty name");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == EACCES) return fail("permission denied");
        return fail("no such file or device");
    }
    std::unique_ptr<DriveSource> source;
    std::string why;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
        if (::access(path.c_str(), R_OK) != 0) return fail("the device cannot be opened for reading");
        source = open_libcdio_source(path, LibcdioKind::device, nullptr, why);
        return source ? std::move(source) : fail(why);
    }
    if (S_ISDIR(st.st_mode)) {
        // The folder where the desktop mounted a disc: the drive (or image) behind it.
        std::string behind;
        if (!disc_behind_folder(path, behind, why)) return fail(why);
        source = open_source(behind, why);
        return source ? std::move(source) : fail(why);
    }
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file or a CD-ROM device");
    if (::access(path.c_str(), R_OK) != 0) return fail("cannot be read (permission denied)");
    const std::string ext = lower_extension(path);
    ImageLayout layout;
    if (ext == ".cue") {
        source = open_layout(read_cue_layout(path, layout, why), layout, why);
    } else if (ext == ".ccd") {
        source = open_layout(read_ccd_layout(path, layout, why), layout, why);
    } else if (ext == ".mds") {
        source = open_layout(read_mds_layout(path, layout, why), layout, why);
    } else if (ext == ".mdf" && regular_beside(path, ".mds")) {
        // The sectors of an Alcohol image: read through the descriptor beside them.
        const std::string mds = file_of_same_name(path, ".mds");
        source = open_layout(read_mds_layout(mds, layout, why), layout, why);
        if (!source) why = "its descriptor " + printable(mds.substr(mds.find_last_of('/') + 1)) + ": " + why;
    } else if (ext == ".img" && regular_beside(path, ".ccd")) {
        // The sectors of a CloneCD image: read through its table.
        const std::string ccd = file_of_same_name(path, ".ccd");
        source = open_layout(read_ccd_layout(ccd, layout, why), layout, why);
        if (!source) why = "its CloneCD table " + printable(ccd.substr(ccd.find_last_of('/') + 1)) + ": " + why;
    } else if (ext == ".bin" || ext == ".img") {
        std::string renamed_note;
        std::string cue = sheet_beside(path);
        // A sheet that names another file (left behind by a rename) does not describe this one.
        if (!cue.empty() && !cue_sheet_names(cue, path)) {
            cue.clear();
            renamed_note = "its cue sheet names another file; read as a .bin without a sheet";
        }
        if (!cue.empty()) {
            source = open_layout(read_cue_layout(cue, layout, why), layout, why);
            // The fault lies in a sheet the user did not name: the line says which one.
            if (!source) why = "its cue sheet " + printable(cue.substr(cue.find_last_of('/') + 1)) + ": " + why;
        } else {
            const bool ok = sniff_bin_layout(path, layout, why);
            layout.note = renamed_note;
            source = open_layout(ok, layout, why);
        }
    } else if (ext == ".toc") {
        source = open_layout(read_toc_layout(path, layout, why), layout, why);
    } else if (ext == ".nrg") {
        source = open_layout(read_nrg_layout(path, layout, why), layout, why);
    } else if (ext == ".iso") {
        source = open_iso_image_source(path, why);
    } else {
        return fail("not a disc image (.cue, .bin, .img, .toc, .nrg, .ccd, .mds, .iso) or a CD-ROM device");
    }
    return source ? std::move(source) : fail(why);
}

}  // namespace plat
