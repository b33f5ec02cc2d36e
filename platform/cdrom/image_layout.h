// The layout of a disc image: which files hold which sectors, in what form, and the tracks
// over them. Every image reader (cue sheet, cdrdao toc, Nero image, a bare .bin) ends in one
// of these; the image source serves sectors from it, so the player sees one disc whatever
// the form on disk.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdrom.h"

namespace plat {

// How a sector is stored in its file.
enum class SectorForm : std::uint8_t {
    raw,              // 2352 bytes: sync, header, subheader, data, EDC/ECC
    audio,            // 2352 bytes of samples
    mode2_2336,       // 2336 bytes: subheader and data, no sync or header
    mode1_2048,       // 2048 bytes of Mode 1 user data
    mode2_form1_2048, // 2048 bytes of Mode 2 Form 1 user data
    zero_data,        // not stored: an empty data sector (a gap the image leaves out)
    zero_audio,       // not stored: silence
};

// Bytes one sector of the form takes in its file (0 for the forms that are not stored).
std::size_t stored_bytes(SectorForm form);
// "MODE2/2352", "AUDIO", ... for error lines.
const char* form_name(SectorForm form);

struct ImageFile {
    std::string path;    // as opened
    std::string shown;   // as the image names it, for error lines
};

// A run of sectors from one file (or generated), from first_lsn on.
struct ImageExtent {
    std::int32_t first_lsn = 0;
    std::int32_t count = 0;
    int file = -1;              // index into files; -1 for the generated forms
    std::uint64_t offset = 0;   // byte offset of the first sector in the file
    SectorForm form = SectorForm::raw;
    // Bytes from one stored sector to the next when the file keeps more than the sector after
    // each (96 bytes of subchannel data); 0: the sector's own size.
    std::uint32_t stride = 0;
};

// Bytes from one sector of the extent to the next in its file.
std::uint64_t extent_stride(const ImageExtent& extent);

struct ImageLayout {
    std::string name;                  // what the user named
    std::vector<ImageFile> files;
    std::vector<ImageExtent> extents;  // in LSN order, without holes, from LSN 0
    std::vector<TrackInfo> tracks;     // numbered from 1 without gaps
    std::string note;                  // one line for the user when the image was read in another way than it says
};

// Checks a layout from any reader: extents in order and without holes, tracks in order and
// inside the disc, every stored extent inside its file. False with a reason.
bool check_image_layout(const ImageLayout& layout, const std::vector<std::uint64_t>& file_bytes,
                        std::string& error);

// Opens every file of the layout (without blocking, regular files only) and serves its
// sectors. Null with a one-line reason.
std::unique_ptr<DriveSource> open_image_source(ImageLayout layout, std::string& error);

// A file descriptor that closes with its owner.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    FileHandle(FileHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    FileHandle& operator=(FileHandle&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }
    int get() const { return fd_; }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
};

// Opens a file an image names for reading, never blocking (a FIFO does not hang the player)
// and only when it is a regular file. Returns the open file, or one whose get() is -1, with the
// reason ("is a directory", "permission denied", ...). `bytes` gets the file's size.
FileHandle open_image_file(const std::string& path, std::uint64_t& bytes, std::string& why);

// Reads a whole small file (a cue sheet, a toc) through open_image_file. False with the reason
// ("is missing", "is larger than 256 KiB").
bool read_image_text(const std::string& path, std::size_t limit, std::string& out, std::string& why);

// The directory part of a path ("." when there is none), for names relative to an image.
std::string directory_of(const std::string& path);
// `name` as seen from the image at `image_path`: absolute names stay, others are relative to
// the image's directory.
std::string beside(const std::string& image_path, const std::string& name);

// The file an image names, as beside() finds it; when there is no such file, the one file of
// that folder whose name matches without regard to case (sheets made on Windows name
// "CDDA.BIN" beside cdda.bin). The beside() path when neither is there.
std::string find_beside(const std::string& image_path, const std::string& name);
// The same file (device and inode) by two names.
bool same_file(const std::string& a, const std::string& b);

// Readers. Each fills `layout` from the image's own file and checks it; false with a reason.
bool read_cue_layout(const std::string& cue_path, ImageLayout& layout, std::string& error);
// Whether the sheet at `cue_path` names the file `data_path` (true too for a sheet that cannot
// be read, so that its fault is shown).
bool cue_sheet_names(const std::string& cue_path, const std::string& data_path);
bool read_toc_layout(const std::string& toc_path, ImageLayout& layout, std::string& error);
bool read_nrg_layout(const std::string& nrg_path, ImageLayout& layout, std::string& error);
// The file beside `path` of the same name with the extension `ext` (".img"), in capitals or
// not, whichever is there (the capitals of `path` first), else the one file of the folder with
// that name in any case; that name in the case of `path` when there is none.
std::string file_of_same_name(const std::string& path, const std::string& ext);
// A CloneCD table (.ccd) with its .img beside it.
bool read_ccd_layout(const std::string& ccd_path, ImageLayout& layout, std::string& error);
// An Alcohol descriptor (.mds) with the .mdf it names.
bool read_mds_layout(const std::string& mds_path, ImageLayout& layout, std::string& error);
// A .bin or .img with no sheet: the layout read from its sectors.
bool sniff_bin_layout(const std::string& bin_path, ImageLayout& layout, std::string& error);

}  // namespace plat
