// Sets of discs: the label a disc's INFO.VCD / INFO.SVD carries (album, volume count and
// number, the flags for the next volume), and the other volumes of a set that lie beside an
// image in its folder. Only the catalogue of each candidate is read, and what was read is
// kept for the run, keyed by the file's size and time, so a folder of films is read once.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/cdrom.h"
#include "platform/cdrom/drive.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

// Works byte by byte. The cast to unsigned char matters because tolower is undefined for a
// negative value, which a byte above 127 is where char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string extension_of(const fs::path& p) { return lower(p.extension().string()); }

// Expects what extension_of returns: lower case and with the leading dot. "BIN" or ".BIN" would
// not match.
bool is_image_extension(const std::string& ext) {
    for (const char* e : {".cue", ".bin", ".img", ".toc", ".nrg", ".iso", ".ccd", ".mds"})
        if (ext == e) return true;
    return false;
}

// A sheet describes the data file of its own name: the two are one image, read through the sheet.
bool is_sheet_extension(const std::string& ext) {
    return ext == ".cue" || ext == ".toc" || ext == ".ccd" || ext == ".mds";
}

// Tries the two folder and file pairs in turn and takes the first whose INFO entry exists. `out`
// is written only after the sector has been read and its identifier matched, so on any other
// result it keeps what the caller put in. An INFO file that is there but cannot be read, or has a
// foreign identifier, ends the search with its own status; not_found means neither file was seen.
CdStatus read_label_sector(std::unique_ptr<DriveSource>& source, DiscLabel& out) {
    struct Place {
        const char* dir;
        const char* file;
        bool svcd;
    };
    for (const Place place : {Place{"VCD", "INFO.VCD", false}, Place{"SVCD", "INFO.SVD", true}}) {
        std::vector<DirEntry> entries;
        if (list_source_directory(source, {place.dir}, entries) != CdStatus::ok) continue;
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const DirEntry& e) { return !e.directory && e.name == place.file; });
        if (it == entries.end()) continue;
        std::uint8_t sector[kForm1DataBytes];
        const CdStatus st = source->read_data_sector(it->lsn, std::span<std::uint8_t, kForm1DataBytes>(sector));
        if (st != CdStatus::ok) return st;
        // The identifier has to fit the folder it was found in: a SUPERVCD sector under VCD is
        // refused, and so is VIDEO_CD under SVCD.
        const bool id_ok = place.svcd ? (std::memcmp(sector, "SUPERVCD", 8) == 0 || std::memcmp(sector, "HQ-VCD  ", 8) == 0)
                                      : std::memcmp(sector, "VIDEO_CD", 8) == 0;
        if (!id_ok) return CdStatus::bad_filesystem;
        std::string album(reinterpret_cast<const char*>(sector + 10), 16);
        // The field is 16 bytes without a promised terminator, so the string is built with a fixed
        // length, cut at the first NUL and then stripped of padding spaces. A field of spaces
        // alone ends as an empty album, which disc_set_beside takes as no set.
        album = album.substr(0, album.find('\0'));
        while (!album.empty() && album.back() == ' ') album.pop_back();
        out.album = album;
        // Both numbers are stored high byte first: bytes 0x01 0x02 give 258, and a set of three
        // discs has 0x00 0x03.
        out.volume_count = (sector[26] << 8) | sector[27];
        out.volume_number = (sector[28] << 8) | sector[29];
        out.status_flags = sector[43];
        out.svcd = place.svcd;
        return CdStatus::ok;
    }
    return CdStatus::not_found;
}

// One remembered answer, good or bad. The size and time are the stamp it is valid for; the error
// text is kept too, so that a repeated question gets the same message without opening the image
// again.
struct CachedLabel {
    std::uintmax_t size = 0;
    fs::file_time_type time;
    bool ok = false;
    DiscLabel label;
    std::string error;
};

// Guards label_cache(). It is held for a lookup or a store, not while an image is being read.
std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, CachedLabel>& label_cache() {
    static std::map<std::string, CachedLabel> cache;
    return cache;
}

}  // namespace

bool read_disc_label(const std::string& image_path, DiscLabel& out, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(image_path, ec);
    // The time is asked for only when the size was found. A successful last_write_time clears
    // `ec`, which would hide the earlier failure.
    const fs::file_time_type time = ec ? fs::file_time_type{} : fs::last_write_time(image_path, ec);
    {
        std::lock_guard lock(cache_mutex());
        const auto it = label_cache().find(image_path);
        // A different size or time counts as a miss, and the new answer then replaces the old one
        // under the same path.
        if (!ec && it != label_cache().end() && it->second.size == size && it->second.time == time) {
            out = it->second.label;
            error = it->second.error;
            return it->second.ok;
        }
    }
    CachedLabel entry;
    // The stamp was taken before the image is opened. If the file changes while it is read, the
    // entry carries the old stamp and the next call reads it again.
    entry.size = size;
    entry.time = time;
    std::unique_ptr<DriveSource> source = open_source(image_path, entry.error);
    if (source) {
        const CdStatus st = read_label_sector(source, entry.label);
        entry.ok = st == CdStatus::ok;
        // Of the failures, not_found alone means a readable disc with no label. disc_set_beside
        // tells the two apart by the words "no INFO" in this text, so the two places must change
        // together.
        if (st == CdStatus::not_found)
            entry.error = printable(image_path) + ": no INFO.VCD or INFO.SVD on the disc";
        else if (!entry.ok)
            entry.error = printable(image_path) + ": the disc's INFO file cannot be read";
    }
    // Without a size and time there is nothing to check an entry against later, so such a result
    // is returned but not kept.
    if (!ec) {
        std::lock_guard lock(cache_mutex());
        label_cache()[image_path] = entry;
    }
    // On failure the caller's label is overwritten with a default one, not left as it was.
    out = entry.label;
    error = entry.error;
    return entry.ok;
}

// Lists the image files of the folder, drops those that belong to the image itself or are covered
// by a sheet, and compares the label of each remaining one with `own`. The result is in order of
// volume number and leaves out the volume of `own`. Mismatches worth telling the user go to
// `notes`; the rest are passed over silently.
std::vector<SetVolume> disc_set_beside(const std::string& image_path, const DiscLabel& own,
                                       std::vector<std::string>& notes) {
    std::vector<SetVolume> set;
    if (own.volume_count <= 1 || own.album.empty()) return set;
    const fs::path own_path(image_path);
    // A bare file name has no parent path, and an empty path cannot be listed, so the current
    // folder is named outright.
    const fs::path folder = own_path.has_parent_path() ? own_path.parent_path() : fs::path(".");
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && is_image_extension(extension_of(it->path()))) files.push_back(it->path());
    // Directory order is unspecified. Sorting makes the choice between two files with the same
    // volume number repeatable, since the first one wins below.
    std::sort(files.begin(), files.end());

    // Compares names without regard to case, so Disc2.BIN is covered by disc2.cue and is not read
    // a second time as a bare image.
    auto has_sheet = [&](const fs::path& p) {
        const std::string stem = lower(p.stem().string());
        return std::any_of(files.begin(), files.end(), [&](const fs::path& q) {
            return q != p && is_sheet_extension(extension_of(q)) && lower(q.stem().string()) == stem;
        });
    };
    const std::string own_stem = lower(own_path.stem().string());
    std::map<int, std::string> by_volume;
    for (const fs::path& p : files) {
        const std::string name = p.string();
        if (lower(p.stem().string()) == own_stem) continue;  // the image itself, its sheet or its data
        if (!is_sheet_extension(extension_of(p)) && has_sheet(p)) continue;
        DiscLabel label;
        std::string error;
        if (!read_disc_label(name, label, error)) {
            // An image without a Video CD's INFO file is no candidate; one that cannot be read is.
            if (!error.empty() && error.find("no INFO") == std::string::npos) notes.push_back("set: " + error + ", skipped");
            continue;
        }
        if (label.album != own.album) continue;
        const std::string shown = printable(name);
        if (label.svcd != own.svcd) {
            notes.push_back("set: " + shown + " is of the same album but " +
                            (label.svcd ? "a Super Video CD" : "a Video CD") + ", skipped");
            continue;
        }
        // A label must agree on the size of the set and give a number within it. Beside a disc of
        // a set of 3, "2 of 2" and "4 of 3" are both noted and skipped.
        if (label.volume_count != own.volume_count || label.volume_number < 1 ||
            label.volume_number > label.volume_count) {
            notes.push_back("set: " + shown + " says it is disc " + std::to_string(label.volume_number) + " of " +
                            std::to_string(label.volume_count) + ", skipped");
            continue;
        }
        // Another copy of the disc already in hand adds nothing to the set, so it gets no note.
        if (label.volume_number == own.volume_number) continue;
        // emplace leaves an existing entry alone: with a.cue and b.cue both disc 2, a.cue stays
        // and the note names b.cue as the one passed over.
        const auto [it, fresh] = by_volume.emplace(label.volume_number, name);
        if (!fresh)
            notes.push_back("set: " + shown + " is disc " + std::to_string(label.volume_number) + " as " +
                            printable(it->second) + " is; " + printable(it->second) + " is taken");
    }
    for (const auto& [volume, path] : by_volume) set.push_back({volume, path});
    return set;
}

}  // namespace plat
