// The CD-ROM drive table: drive letters A..Z, each either empty or holding a source of sectors
// (a real drive through libcdio, a disc image, or sectors in memory), and the ISO 9660 files of
// the disc in a drive.
//
// Drives are numbered 0..25 for A..Z. Real drives that libcdio lists get letters from D:
// upwards; mounted images and devices take the next free letter after them.
//
// Threads: every call may come from any thread. Each drive serialises its own requests (the
// MPEG driver reads from its worker while the player asks for the track list); the table
// itself is guarded separately, so a slow drive never blocks another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_safety.h"

namespace plat {

inline constexpr int kDriveCount = 26;
inline constexpr int kFirstMountLetterDrive = 3;  // D:

inline constexpr std::size_t kRawSectorBytes = 2352;
inline constexpr std::size_t kForm1DataBytes = 2048;
inline constexpr std::size_t kForm2DataBytes = 2324;
inline constexpr std::size_t kSubheaderOffset = 16;        // of a Mode 2 raw sector
inline constexpr std::size_t kMode2DataOffset = 24;        // sync 12 + header 4 + subheader 8
inline constexpr std::uint8_t kSubmodeTrigger = 0x10;      // submode bit: auto-pause point
inline constexpr std::uint8_t kSubmodeForm2 = 0x20;

// Track control information, as the Q sub-channel carries it (upper nibble of control/ADR).
inline constexpr std::uint8_t kControlFourChannel = 0x80;
inline constexpr std::uint8_t kControlData = 0x40;
inline constexpr std::uint8_t kControlCopyPermitted = 0x20;
inline constexpr std::uint8_t kControlPreemphasis = 0x10;

enum class CdStatus {
    ok = 0,
    bad_drive,        // drive number outside 0..25
    not_mounted,      // no source behind that letter
    no_disc,          // tray open, or a real drive without a disc
    bad_track,        // no such track on the disc
    out_of_range,     // sector outside the disc
    read_error,       // the source could not deliver the sector
    no_raw_sectors,   // the source holds 2048-byte sectors only (an .iso)
    not_found,        // no such file or directory on the disc
    not_a_file,       // the path names a directory
    bad_path,         // not a drive letter, colon and path
    bad_filesystem,   // no readable ISO 9660 volume
    disc_changed,     // the file was found on a disc that has since left the drive
    tray_error,       // eject or close tray failed
    bad_argument,     // a buffer too small, a count of zero, ...
};


struct TrackRange {
    int first = 0;
    int last = 0;
};

struct TrackInfo {
    int number = 0;
    std::uint8_t control = 0;        // kControl* bits; 0x40 = data, 0x00 = audio
    std::int32_t start_lsn = 0;
    std::int32_t length_sectors = 0;
};

// A source of sectors behind a drive letter. Implementations need not be thread-safe: the
// drive serialises every call.
class DriveSource {
public:
    virtual ~DriveSource() = default;

    // What the user named: an image path, a device path, "memory".
    virtual std::string name() const = 0;
    // One line for the user about how the source was read, when it was not read as it says
    // (an image whose sheet names a file that is not there); empty otherwise.
    virtual std::string note() const { return {}; }
    // A real drive: its tray moves and its disc may change behind our back.
    virtual bool is_device() const { return false; }

    // Re-reads the table of contents when the disc changed (then sets `changed`). ok when a
    // disc is in, no_disc when not. The drive calls it before every request.
    virtual CdStatus check_media(bool& changed) {
        changed = false;
        return CdStatus::ok;
    }

    virtual CdStatus track_range(TrackRange& out) = 0;
    virtual CdStatus track_info(int track, TrackInfo& out) = 0;
    // The first logical sector past the end of the disc (the lead-out).
    virtual std::int32_t end_lsn() = 0;

    // False for a source that holds only 2048 bytes of user data per sector: there the raw
    // sector test of a Video CD is to be skipped and Form 2 files cannot be read.
    virtual bool has_raw_sectors() const = 0;
    // One raw 2352-byte sector (sync, header, subheader, data, EDC/ECC).
    virtual CdStatus read_raw_sector(std::int32_t lsn, std::span<std::uint8_t, kRawSectorBytes> out) = 0;
    // `count` raw sectors from `lsn` on, 2352 bytes each (the disc check reads in runs). The
    // default reads them one by one.
    virtual CdStatus read_raw_sectors(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out);
    // True for a source whose reads may run at once from several threads (an image read with
    // positional reads): the disc check then reads without queueing on the drive.
    virtual bool reads_concurrently() const { return false; }
    // False for a sector the source holds as its user data only (an .iso, a MODE1/2048 track):
    // its sync, header and error codes read back made up, so there is nothing to check them by.
    virtual bool keeps_sector_codes(std::int32_t lsn) const {
        (void)lsn;
        return has_raw_sectors();
    }
    // The 2048 bytes of user data of a Mode 1 or Mode 2 Form 1 sector.
    virtual CdStatus read_data_sector(std::int32_t lsn, std::span<std::uint8_t, kForm1DataBytes> out);
    // `count` audio sectors of 2352 bytes each.
    virtual CdStatus read_audio_sectors(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out);

    // A real drive opens its tray / pulls it in; an image has nothing to move (the drive
    // keeps the disc out between the two).
    virtual CdStatus eject() { return CdStatus::ok; }
    virtual CdStatus close_tray() { return CdStatus::ok; }

protected:
    // `count` raw sectors read with read_raw_sector(), one by one.
    CdStatus read_each_raw_sector(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out);
};

// Sectors held in memory, from LSN 0 on: 2352 bytes each when `raw`, else 2048 (as an .iso).
// Tracks are given as they should read; an empty list means one data track over all sectors.
struct MemoryDisc {
    std::vector<TrackInfo> tracks;
    std::vector<std::uint8_t> sectors;
    bool raw = true;
    std::string name = "memory";
};
std::unique_ptr<DriveSource> make_memory_source(MemoryDisc disc);

// Opens a disc image (.cue, .bin, .toc, .nrg, .ccd, .mds, .iso), a device path or the folder
// where a disc is mounted as a source. On failure returns null and puts a one-line reason into
// `error`.
std::unique_ptr<DriveSource> open_source(const std::string& path, std::string& error);

// ---------------------------------------------------------------------------------------------
// The drive table.

struct MountResult {
    int drive = -1;       // 0..25, or -1 on failure
    std::string error;    // one line, naming the source, when drive is -1
    std::string note;     // one line, naming the source, about how it was read (see DriveSource::note)
    char letter() const { return drive >= 0 ? static_cast<char>('A' + drive) : '\0'; }
    explicit operator bool() const { return drive >= 0; }
};

// Gives every real drive that libcdio lists a letter from D: upwards (skipping letters in
// use). Returns the number of drives added.
int scan_real_drives();
// Mounts an image or a device path at the next free letter from D:. A device that is already
// in the table keeps its letter.
MountResult mount_source(const std::string& path);
// Mounts a ready source (tests, fuzzing) at the next free letter, or at `drive` when given.
MountResult mount_drive_source(std::unique_ptr<DriveSource> source, int drive = -1);
// Empties one letter / the whole table.
void unmount_drive(int drive);
void unmount_all();

// The drive the user chose last (an image opened from the file dialog or dropped): the disc
// searches look there first. -1 (the start) keeps the plain letter order.
void set_preferred_drive(int drive);
int preferred_drive();
// The drives in the order a search for a disc takes them: the preferred one, then A..Z.
std::vector<int> drives_in_search_order();

// The one-line reasons of the mounts that failed since the last call (oldest first), for the
// player to show when it finds no disc where the user named one.
std::vector<std::string> take_mount_failures();

bool is_cd_drive(int drive);
// Mounted drive numbers, in letter order.
std::vector<int> cd_drives();
// The source name behind a drive ("" when none).
std::string drive_source_name(int drive);
// The image file behind a drive, as an absolute path ("" for a device or sectors in memory).
std::string drive_image_path(int drive);

// ---------------------------------------------------------------------------------------------
// Requests to one drive. An ejected image reads as no_disc until close tray.

CdStatus drive_track_range(int drive, TrackRange& out);
CdStatus drive_track_info(int drive, int track, TrackInfo& out);
// True when the raw sector test is to be skipped (the source has no raw sectors).
bool drive_skips_raw_test(int drive);
CdStatus drive_read_raw_sector(int drive, std::int32_t lsn, std::span<std::uint8_t, kRawSectorBytes> out);
CdStatus drive_read_audio_sectors(int drive, std::int32_t lsn, std::uint32_t count,
                                  std::span<std::uint8_t> out);
CdStatus drive_eject(int drive);
CdStatus drive_close_tray(int drive);
// Bumped whenever the disc in the drive may have changed (eject, close tray, media change).
std::uint32_t drive_disc_serial(int drive);

// ---------------------------------------------------------------------------------------------
// Files of the disc's ISO 9660 file system.
//
// A disc path is a drive letter of a mounted drive, a colon and a path: "E:\VCD\ENTRIES.VCD",
// "e:/mpegav/avseq01.dat". Separators may be backslashes or slashes; names are compared
// without case; a ";1" version suffix on the disc is ignored.

struct DiscFileInfo {
    int drive = -1;
    std::int32_t first_lsn = 0;
    std::uint32_t sector_count = 0;
    // Bytes a plain read yields: the directory's size for a Form 1 file; sector_count x 2324
    // for a Form 2 file; sector_count x 2352 for a CD-DA entry.
    std::uint64_t size_bytes = 0;
    bool form2 = false;          // MPEGAV, SEGMENT: read as 2324-byte sector payloads
    bool cdda = false;           // \CDDA entries: the sectors of an audio track
    bool directory = false;
    std::uint32_t disc_serial = 0;
};

// True when the path starts with a drive letter and a colon and that letter is a mounted drive.
bool is_disc_path(std::string_view path);
// Looks the path up on the disc. A path naming a directory gives ok with `directory` set.
CdStatus find_disc_file(std::string_view path, DiscFileInfo& out);
// The entries of a directory of the disc ("E:\", "E:\MPEGAV"), as the disc lists them, without
// "." and "..".
struct DiscDirEntry {
    std::string name;  // upper case, without ";1"
    DiscFileInfo info;
};
CdStatus list_disc_directory(std::string_view path, std::vector<DiscDirEntry>& out);
// Reads from a file's plain byte stream (see size_bytes). Reads past the end yield fewer
// bytes (0 at the end) and ok.
CdStatus read_disc_file(const DiscFileInfo& file, std::uint64_t offset, std::span<std::uint8_t> out,
                        std::size_t& bytes_read);
// Reads `count` raw 2352-byte sectors of a file from its sector `first_sector` on (the MPEG
// driver needs each sector's subheader). Fails with out_of_range past the file's end.
CdStatus read_disc_file_raw(const DiscFileInfo& file, std::uint32_t first_sector, std::uint32_t count,
                            std::span<std::uint8_t> out);

// ---------------------------------------------------------------------------------------------
// Sets of discs. A film on several discs says so in each disc's INFO.VCD / INFO.SVD: the same
// album id, the number of discs in the set and the disc's own number.

struct DiscLabel {
    std::string album;              // the album id, without blanks or NULs at its end
    int volume_count = 0;
    int volume_number = 0;
    std::uint8_t status_flags = 0;  // INFO byte 43: 0x20 next disc starts at list 2, 0x40 at track 3
    bool svcd = false;
};

// Reads the label of an image that is in no drive (a few sectors). Kept for the run while the
// file keeps its size and time. False with a one-line reason naming the file.
bool read_disc_label(const std::string& image_path, DiscLabel& out, std::string& error);

struct SetVolume {
    int volume = 0;
    std::string path;
};
// The other discs of `own`'s set among the images in the folder of `image_path`, whatever
// their names, by volume number. Candidates that claim a place they cannot have (another
// count, a number above the count, a Video CD among Super Video CDs, a second image of one
// volume) are left out with a line each in `notes`.
std::vector<SetVolume> disc_set_beside(const std::string& image_path, const DiscLabel& own,
                                       std::vector<std::string>& notes);

}  // namespace plat
