// Chooses the reader for a path the user named: by its kind (a device) or its extension.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/cdrom/cue_sheet.h"
#include "platform/cdrom/sources.h"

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

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool read_text(const std::string& path, std::size_t limit, std::string& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    out.assign(limit + 1, '\0');
    in.read(out.data(), static_cast<std::streamsize>(limit + 1));
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (out.size() > limit) {
        error = "is larger than " + std::to_string(limit / 1024) + " KiB";
        return false;
    }
    return true;
}

std::unique_ptr<DriveSource> open_cue(const std::string& cue_path, std::string& error) {
    std::string text;
    if (!read_text(cue_path, kCueMaxBytes, text, error)) {
        error = "the cue sheet " + error;
        return nullptr;
    }
    // A first pass finds the data file; the second checks the sheet against its length.
    CueSheet sheet;
    if (!parse_cue_sheet(text, -1, sheet, error)) {
        error = "bad cue sheet: " + error;
        return nullptr;
    }
    const std::string data = sheet.data_file.front() == '/' ? sheet.data_file : directory_of(cue_path) + "/" + sheet.data_file;
    struct stat st {};
    if (::stat(data.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the data file \"" + sheet.data_file + "\" named by the cue sheet is missing";
        return nullptr;
    }
    const std::int64_t sectors = static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(kRawSectorBytes);
    if (sectors == 0) {
        error = "the data file \"" + sheet.data_file + "\" is empty";
        return nullptr;
    }
    if (!parse_cue_sheet(text, sectors, sheet, error)) {
        error = "bad cue sheet: " + error;
        return nullptr;
    }
    return open_libcdio_source(cue_path, LibcdioKind::bincue, &sheet, error);
}

}  // namespace

bool check_toc_file(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    int tracks = 0;
    std::string data_file;
    while (std::getline(in, line)) {
        ++line_no;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_no) + ": " + why;
            return false;
        };
        // libcdio reads lines of up to 511 characters; a longer one would be split in two.
        if (line.size() > 500) return fail("line longer than 500 characters");
        if (line.find('\0') != std::string::npos) return fail("a zero byte in the text");
        const std::size_t comment = line.find("//");
        if (comment != std::string::npos) line.resize(comment);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "TRACK") {
            std::string mode;
            if (!(words >> mode)) return fail("TRACK without a mode");
            if (mode != "AUDIO" && mode != "MODE1_RAW" && mode != "MODE2_RAW")
                return fail("track mode " + mode + " is not supported (AUDIO, MODE1_RAW, MODE2_RAW)");
            if (++tracks > 99) return fail("more than 99 tracks");
        } else if (key == "FILE" || key == "AUDIOFILE" || key == "DATAFILE") {
            if (tracks == 0) return fail(key + " before TRACK");
            const std::size_t q1 = line.find('"');
            const std::size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
            if (q2 == std::string::npos) return fail(key + " without a quoted name");
            // libcdio reads every track from the first data file, at the track's own sector
            // position, and takes a DATAFILE length for a start address: only one entry in all
            // reads right.
            if (!data_file.empty()) return fail("more than one data file entry (only single-file, single-entry toc images are supported)");
            data_file = line.substr(q1 + 1, q2 - q1 - 1);
        } else if (key == "ZERO" || key == "SILENCE" || key == "PREGAP" || key == "FIFO") {
            return fail(key + " is not supported (gaps must be in the data file)");
        }
    }
    if (tracks == 0) {
        error = "no TRACK in the toc file";
        return false;
    }
    if (data_file.empty()) {
        error = "no data file in the toc file";
        return false;
    }
    return true;
}

std::unique_ptr<DriveSource> open_source(const std::string& path, std::string& error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<DriveSource> {
        error = path + ": " + why;
        return nullptr;
    };
    if (path.empty()) return fail("empty name");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail("no such file or device");
    std::unique_ptr<DriveSource> source;
    std::string why;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
        if (::access(path.c_str(), R_OK) != 0) return fail("the device cannot be opened for reading");
        source = open_libcdio_source(path, LibcdioKind::device, nullptr, why);
        return source ? std::move(source) : fail(why);
    }
    if (!S_ISREG(st.st_mode)) return fail("not a disc image or a CD-ROM device");
    const std::string ext = lower_extension(path);
    if (ext == ".cue") {
        source = open_cue(path, why);
    } else if (ext == ".bin") {
        const std::string stem = path.substr(0, path.size() - 4);
        std::string cue;
        for (const char* e : {".cue", ".CUE", ".Cue"}) {
            struct stat cst {};
            if (::stat((stem + e).c_str(), &cst) == 0) {
                cue = stem + e;
                break;
            }
        }
        if (cue.empty()) return fail("no cue sheet next to the .bin file");
        source = open_cue(cue, why);
    } else if (ext == ".toc") {
        std::string text;
        if (!read_text(path, 256 * 1024, text, why)) return fail("the toc file " + why);
        if (!check_toc_file(text, why)) return fail("bad toc file: " + why);
        source = open_libcdio_source(path, LibcdioKind::cdrdao, nullptr, why);
    } else if (ext == ".nrg") {
        source = open_libcdio_source(path, LibcdioKind::nrg, nullptr, why);
    } else if (ext == ".iso") {
        source = open_iso_image_source(path, why);
    } else {
        return fail("not a disc image (.cue, .bin, .toc, .nrg, .iso) or a CD-ROM device");
    }
    return source ? std::move(source) : fail(why);
}

}  // namespace plat
