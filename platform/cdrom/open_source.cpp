// Chooses the reader for a path the user named: by its kind (a device) or its extension.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cdrom/image_layout.h"
#include "platform/cdrom/sources.h"
#include "platform/i18n.h"

namespace plat {
namespace {

std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// The cue sheet beside a .bin or .img of the same name, in any case of its extension.
std::string sheet_beside(const std::string& path) {
    const std::string stem = path.substr(0, path.size() - 4);
    for (const char* e : {".cue", ".CUE", ".Cue"}) {
        struct stat st {};
        if (::stat((stem + e).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return stem + e;
    }
    return "";
}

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
    if (path.empty()) return fail(_("empty name"));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == EACCES) return fail(_("permission denied"));
        return fail(_("no such file or device"));
    }
    std::unique_ptr<DriveSource> source;
    std::string why;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
        if (::access(path.c_str(), R_OK) != 0) return fail(_("the device cannot be opened for reading"));
        source = open_libcdio_source(path, LibcdioKind::device, nullptr, why);
        return source ? std::move(source) : fail(why);
    }
    if (S_ISDIR(st.st_mode)) return fail(_("is a directory, not a disc image"));
    if (!S_ISREG(st.st_mode)) return fail(_("is not a regular file or a CD-ROM device"));
    if (::access(path.c_str(), R_OK) != 0) return fail(_("cannot be read (permission denied)"));
    const std::string ext = lower_extension(path);
    ImageLayout layout;
    if (ext == ".cue") {
        source = open_layout(read_cue_layout(path, layout, why), layout, why);
    } else if (ext == ".bin" || ext == ".img") {
        const std::string cue = sheet_beside(path);
        if (!cue.empty()) {
            source = open_layout(read_cue_layout(cue, layout, why), layout, why);
            // The fault lies in a sheet the user did not name: the line says which one.
            if (!source) why = fill(_("its cue sheet {}: {}"), printable(cue.substr(cue.find_last_of('/') + 1)), why);
        } else {
            source = open_layout(sniff_bin_layout(path, layout, why), layout, why);
        }
    } else if (ext == ".toc") {
        source = open_layout(read_toc_layout(path, layout, why), layout, why);
    } else if (ext == ".nrg") {
        source = open_layout(read_nrg_layout(path, layout, why), layout, why);
    } else if (ext == ".iso") {
        source = open_iso_image_source(path, why);
    } else {
        return fail(_("not a disc image (.cue, .bin, .img, .toc, .nrg, .iso) or a CD-ROM device"));
    }
    return source ? std::move(source) : fail(why);
}

}  // namespace plat
