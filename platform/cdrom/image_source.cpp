// The sectors of a disc image, served from its layout: raw sectors as stored, the shorter
// forms with the sync and header they were stored without, gaps as empty sectors.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cdrom/image_layout.h"
#include "platform/cdrom/sector.h"

namespace plat {
namespace {

// Reads exactly out.size() bytes at `offset`.
bool read_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    // pread may return less than asked for, so the loop goes on from where it stopped: 2000 of
    // 2352 bytes leave 352 to read at offset + 2000. An interrupted call is repeated; the end of
    // the file before `size` bytes is a failure. The descriptor's own position is not used or
    // moved.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Made by open_image_source after check_image_layout has passed, and it relies on that: at least
// one track and one extent, extents from LSN 0 without holes, and file indexes that are valid.
// files_ has the order of layout_.files, so an extent's index serves for both.
class ImageSource final : public DriveSource {
public:
    ImageSource(ImageLayout layout, std::vector<FileHandle> files)
        : layout_(std::move(layout)), files_(std::move(files)) {
        // The first sector past the disc: a last extent from 1000 with 500 sectors gives 1500.
        end_lsn_ = layout_.extents.empty() ? 0 : layout_.extents.back().first_lsn + layout_.extents.back().count;
    }

    std::string name() const override { return layout_.name; }
    std::string note() const override { return layout_.note; }

    CdStatus track_range(TrackRange& out) override {
        // front() and back() need a track to be there, which the layout check guarantees.
        out.first = layout_.tracks.front().number;
        out.last = layout_.tracks.back().number;
        return CdStatus::ok;
    }

    CdStatus track_info(int track, TrackInfo& out) override {
        for (const TrackInfo& t : layout_.tracks)
            if (t.number == track) {
                out = t;
                return CdStatus::ok;
            }
        return CdStatus::bad_track;
    }

    std::int32_t end_lsn() override { return end_lsn_; }
    // True for all forms, since read_raw_sector builds the full 2352 bytes around the shorter
    // ones.
    bool has_raw_sectors() const override { return true; }

    // Finds the extent, works out the byte position and then fills in whatever the form was stored
    // without. The caller gets a full sector in every form; fields that are neither stored nor
    // rebuilt stay zero.
    CdStatus read_raw_sector(std::int32_t lsn, std::span<std::uint8_t, kRawSectorBytes> out) override {
        const ImageExtent* e = extent_of(lsn);
        if (e == nullptr) return CdStatus::out_of_range;
        // For an extent from LSN 150 at offset 0 with 2352-byte sectors, LSN 152 is at 2 * 2352 =
        // 4704; with a stride of 2448 it is at 4896.
        const std::uint64_t at = e->offset + static_cast<std::uint64_t>(lsn - e->first_lsn) * extent_stride(*e);
        const int fd = e->file >= 0 ? files_[static_cast<std::size_t>(e->file)].get() : -1;
        // Clearing first is what makes the cases below complete: the parts they do not write, such
        // as the error correction after 2048 stored bytes, would otherwise hold the caller's old
        // data.
        std::memset(out.data(), 0, kRawSectorBytes);
        switch (e->form) {
            case SectorForm::raw:
            case SectorForm::audio:
                return read_at(fd, at, out.data(), kRawSectorBytes) ? CdStatus::ok : CdStatus::read_error;
            case SectorForm::mode2_2336:
                // The stored bytes begin with the subheader, so only the 16 bytes before it are
                // made here: 16 + 2336 = 2352.
                sector::write_header(out, lsn, 2);
                return read_at(fd, at, out.data() + kSubheaderOffset, 2336) ? CdStatus::ok : CdStatus::read_error;
            case SectorForm::mode1_2048:
                sector::write_header(out, lsn, 1);
                return read_at(fd, at, out.data() + sector::kMode1DataOffset, kForm1DataBytes) ? CdStatus::ok
                                                                                              : CdStatus::read_error;
            case SectorForm::mode2_form1_2048:
                sector::write_header(out, lsn, 2);
                // The four subheader bytes are recorded twice in a row, so the submode is set at 2
                // and at 6. With the Form 2 bit clear the sector reads as Form 1, which matches
                // its 2048 bytes of data.
                out[kSubheaderOffset + 2] = out[kSubheaderOffset + 6] = 0x08;  // submode: data
                return read_at(fd, at, out.data() + kMode2DataOffset, kForm1DataBytes) ? CdStatus::ok
                                                                                      : CdStatus::read_error;
            case SectorForm::zero_data: {
                sector::write_header(out, lsn, 2);
                out[kSubheaderOffset + 2] = out[kSubheaderOffset + 6] = kSubmodeForm2;
                // With the EDC a disc's writer gives an empty Form 2 sector (vcdimager does).
                const std::uint32_t e = sector::edc(std::span<const std::uint8_t>(out.data() + kSubheaderOffset, 2332));
                // The checksum is stored low byte first: 0x11223344 is written as 44 33 22 11.
                for (int k = 0; k < 4; ++k) out[kSubheaderOffset + 2332 + k] = static_cast<std::uint8_t>(e >> (8 * k));
                return CdStatus::ok;
            }
            case SectorForm::zero_audio:
                // Silence is all zero samples, which the memset has already written.
                return CdStatus::ok;
        }
        return CdStatus::read_error;
    }

private:
    // Binary search for the last extent that starts at or before `lsn`. Extent lo starts no later
    // than lsn, and hi is either past the end or starts after it. With starts 0, 150 and 1000, LSN
    // 200 moves lo to 1, then hi to 2, and extent 1 is returned. No count is checked, as extents
    // have no holes and the first line has ruled out anything beyond the disc.
    const ImageExtent* extent_of(std::int32_t lsn) const {
        if (lsn < 0 || lsn >= end_lsn_) return nullptr;
        std::size_t lo = 0, hi = layout_.extents.size();
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (layout_.extents[mid].first_lsn <= lsn) lo = mid;
            else hi = mid;
        }
        return &layout_.extents[lo];
    }

    ImageLayout layout_;
    std::vector<FileHandle> files_;
    std::int32_t end_lsn_ = 0;
};

}  // namespace

// A result of 0 also marks the generated forms: check_image_layout uses it to skip the file
// checks.
std::size_t stored_bytes(SectorForm form) {
    switch (form) {
        case SectorForm::raw:
        case SectorForm::audio: return kRawSectorBytes;
        case SectorForm::mode2_2336: return 2336;
        case SectorForm::mode1_2048:
        case SectorForm::mode2_form1_2048: return kForm1DataBytes;
        case SectorForm::zero_data:
        case SectorForm::zero_audio: return 0;
    }
    return 0;
}

// A file with 96 bytes of subchannel data after each raw sector has a stride of 2448, while 2352
// bytes of each are read.
std::uint64_t extent_stride(const ImageExtent& extent) {
    return extent.stride != 0 ? extent.stride : stored_bytes(extent.form);
}

const char* form_name(SectorForm form) {
    switch (form) {
        case SectorForm::raw: return "MODE2/2352";
        case SectorForm::audio: return "AUDIO";
        case SectorForm::mode2_2336: return "MODE2/2336";
        case SectorForm::mode1_2048: return "MODE1/2048";
        case SectorForm::mode2_form1_2048: return "MODE2/2048";
        case SectorForm::zero_data: return "data gap";
        case SectorForm::zero_audio: return "silence";
    }
    return "?";
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // The root keeps its slash: "/a.cue" gives "/", "x/a.cue" gives "x" and "a.cue" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string beside(const std::string& image_path, const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    return directory_of(image_path) + "/" + name;
}

std::string find_beside(const std::string& image_path, const std::string& name) {
    const std::string path = beside(image_path, name);
    struct stat st {};
    // Only a missing name starts the search. lstat does not follow links, so a link with a lost
    // target counts as present, and other errors return the path as it is for the later open to
    // report.
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;
    const std::size_t slash = path.find_last_of('/');
    // A slash is certain to be found, since beside() returns either an absolute name or one joined
    // with "/". Only the last part of the name is matched without case; the folders before it must
    // be spelled as on disk.
    const std::string dir = path.substr(0, slash == 0 ? 1 : slash);
    const std::string leaf = path.substr(slash + 1);
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return path;
    std::string found;
    int matches = 0;
    while (const dirent* e = ::readdir(d)) {
        // Every match is counted but only the first is kept, so that the count can show whether
        // the choice was unique.
        if (::strcasecmp(e->d_name, leaf.c_str()) == 0 && ++matches == 1) found = e->d_name;
    }
    ::closedir(d);
    if (matches != 1) return path;  // two files that differ only in case: neither is taken
    return (dir == "/" ? std::string() : dir) + "/" + found;
}

// Follows links, so a link and its target are the same file. False also when either name cannot be
// looked up.
bool same_file(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

FileHandle open_image_file(const std::string& path, std::uint64_t& bytes, std::string& why) {
    bytes = 0;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, because the stat call below may set errno itself.
        const int err = errno;
        struct stat st {};
        if (err == ENOENT || err == ENOTDIR) why = "is missing";
        else if (err == EACCES || err == EPERM) why = "cannot be read (permission denied)";
        else if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) why = "is a directory, not a file";
        else why = std::string("cannot be opened (") + std::strerror(err) + ")";
        return FileHandle();
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the kind and size belong to the very file that
    // will be read, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a directory, not a file" : "is not a regular file";
        ::close(fd);
        return FileHandle();
    }
    // Reads from here on may block like any file read; only the open must not.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bytes = static_cast<std::uint64_t>(st.st_size);
    return FileHandle(fd);
}

bool read_image_text(const std::string& path, std::size_t limit, std::string& out, std::string& why) {
    std::uint64_t bytes = 0;
    const FileHandle fd = open_image_file(path, bytes, why);
    if (fd.get() < 0) return false;
    // Tested before the buffer is made, so a huge file named as a sheet does not take its size in
    // memory. A file of exactly `limit` bytes is accepted, and an empty one gives an empty text
    // and true.
    if (bytes > limit) {
        why = "is larger than " + std::to_string(limit / 1024) + " KiB";
        return false;
    }
    out.assign(static_cast<std::size_t>(bytes), '\0');
    if (!read_at(fd.get(), 0, reinterpret_cast<std::uint8_t*>(out.data()), out.size())) {
        why = "cannot be read";
        return false;
    }
    return true;
}

// `file_bytes` holds the sizes in the order of layout.files. Extents are checked first, because
// their total is the length the tracks are then held against. The first fault found sets `error`
// and ends the check.
bool check_image_layout(const ImageLayout& layout, const std::vector<std::uint64_t>& file_bytes,
                        std::string& error) {
    if (layout.tracks.empty()) {
        error = "no track";
        return false;
    }
    if (layout.extents.empty()) {
        error = "no sectors";
        return false;
    }
    // The LSN the next extent must start at, kept in 64 bits so that adding counts cannot overflow
    // before the limit is tested.
    std::int64_t next = 0;
    for (const ImageExtent& e : layout.extents) {
        if (e.first_lsn != next || e.count <= 0) {
            error = "the sectors do not follow each other";
            return false;
        }
        const std::size_t unit = stored_bytes(e.form);
        if (unit != 0) {
            if (e.file < 0 || static_cast<std::size_t>(e.file) >= layout.files.size() ||
                static_cast<std::size_t>(e.file) >= file_bytes.size()) {
                error = "a track without a file";
                return false;
            }
            // A stride may leave room after a sector but not be shorter than it; 0 stands for the
            // sector's own size.
            if (e.stride != 0 && e.stride < unit) {
                error = "a track's sectors overlap in their file";
                return false;
            }
            // The last sector counts with its own bytes only, as the file may end without the
            // padding after it: ten raw sectors with a stride of 2448 need 9 * 2448 + 2352 = 24384
            // bytes.
            const std::uint64_t end = e.offset + static_cast<std::uint64_t>(e.count - 1) * extent_stride(e) + unit;
            if (end > file_bytes[static_cast<std::size_t>(e.file)]) {
                error = "\"" + printable(layout.files[static_cast<std::size_t>(e.file)].shown) +
                        "\" is shorter than its tracks";
                return false;
            }
        }
        next += e.count;
        // Keeps the disc's end at 1073741823 or below, well inside the 32-bit LSNs that
        // ImageSource calculates with.
        if (next > 0x7FFFFFFF / 2) {
            error = "more sectors than a disc can hold";
            return false;
        }
    }
    for (std::size_t i = 0; i < layout.tracks.size(); ++i) {
        const TrackInfo& t = layout.tracks[i];
        if (t.number != static_cast<int>(i) + 1 || t.number > 99) {
            error = "the tracks are not numbered 1, 2, 3, ...";
            return false;
        }
        // Tracks may leave sectors between them but not overlap. The sum is made in 64 bits
        // because this track's values are still unchecked; the previous track has passed, so its
        // end is known to fit.
        if (t.start_lsn < 0 || t.length_sectors <= 0 || static_cast<std::int64_t>(t.start_lsn) + t.length_sectors > next ||
            (i > 0 && t.start_lsn < layout.tracks[i - 1].start_lsn + layout.tracks[i - 1].length_sectors)) {
            error = "track " + std::to_string(t.number) + " lies outside its sectors";
            return false;
        }
    }
    return true;
}

// Takes the layout by value and moves it into the source. The files stay open for the source's
// lifetime, so sectors are read from the same files that were measured here. On an early return
// the handles already opened close themselves.
std::unique_ptr<DriveSource> open_image_source(ImageLayout layout, std::string& error) {
    std::vector<FileHandle> handles;
    std::vector<std::uint64_t> sizes;
    for (const ImageFile& f : layout.files) {
        std::uint64_t bytes = 0;
        std::string why;
        FileHandle fd = open_image_file(f.path, bytes, why);
        if (fd.get() < 0) {
            error = "the file \"" + printable(f.shown) + "\" " + why;
            return nullptr;
        }
        handles.push_back(std::move(fd));
        sizes.push_back(bytes);
    }
    // The sizes come from the open files, so an image cut short is refused now and not in the
    // middle of playing.
    if (!check_image_layout(layout, sizes, error)) return nullptr;
    return std::make_unique<ImageSource>(std::move(layout), std::move(handles));
}

}  // namespace plat
