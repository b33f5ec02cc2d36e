// The ISO 9660 file system of the disc in a drive: path lookup and file reading.
//
// Directory records are parsed here with the record layout of libiso9660's iso9660_dir_t
// and its XA extension (iso9660_xa_t), checking every length against the sector, since the
// records come from the disc and may be anything.
#include <cdio/iso9660.h>
#include <cdio/xa.h>

#include <cstddef>
#include <cstring>

#include "platform/cdrom/drive.h"
#include "platform/cdrom/sector.h"

namespace plat {
namespace {

// Turns a drive-letter path into a place on the disc and reads file bytes from there. A path is
// split into normalised parts, then lookup walks from the root record through one directory per
// part, parsing directory sectors into DirEntry lists cached in the Drive by start sector. The
// resulting DiscFileInfo holds no open handle: a later read brings it back, and its serial is
// compared with that of the disc now in the drive. The root position, the cache and the sector
// source belong to the Drive, so the public calls on a mounted drive hold its mutex while they use
// them.
constexpr std::size_t kRecordNameLenOffset = offsetof(iso9660_dir_t, filename);  // 32
// The name's length byte sits at 32 and the name starts at 33, so a shorter record cannot hold
// even an empty name.
constexpr std::size_t kRecordMinBytes = kRecordNameLenOffset + 1;                 // 33
// Caps one directory at 64 * 2048 = 131072 bytes, so a wild size field cannot cause a huge read.
constexpr std::uint32_t kMaxDirectorySectors = 64;
constexpr std::size_t kMaxCachedDirectories = 64;
constexpr int kMaxPathDepth = 8;

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Changes ASCII letters only and ignores the locale; bytes above 0x7F pass through as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Lookup compares names with plain equality, so both the names on the disc and the parts of a path
// go through here. "readme.txt;1" becomes "README.TXT" and "FILE.;1" becomes "FILE"; one trailing
// dot is removed, not a run of them.
std::string normalise(std::string_view name) {
    const std::size_t semi = name.find(';');
    if (semi != std::string_view::npos) name = name.substr(0, semi);
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    std::string out(name);
    for (char& c : out) c = upper(c);
    return out;
}

// Form 1 user data of a sector of the file system (Mode 1 or Mode 2 Form 1).
CdStatus read_user_data(Drive& d, std::int32_t lsn, std::uint8_t* out) {
    if (lsn < 0 || lsn >= d.source->end_lsn()) return CdStatus::out_of_range;
    return d.source->read_data_sector(lsn, std::span<std::uint8_t, kForm1DataBytes>(out, kForm1DataBytes));
}

// Runs once per disc: the result stays in the Drive, and root_known is set last, after the values
// pass their check, so a failed search is repeated on the next call.
CdStatus find_root(Drive& d) {
    if (d.root_known) return CdStatus::ok;
    std::uint8_t buf[kForm1DataBytes];
    // The primary volume descriptor: the first of type 1 from sector 16, before a terminator.
    for (std::int32_t lsn = 16; lsn < 16 + 16; ++lsn) {
        const CdStatus st = read_user_data(d, lsn, buf);
        // A disc that ends before its descriptors has no usable file system, while a real read
        // error is passed on as it is.
        if (st != CdStatus::ok) return st == CdStatus::out_of_range ? CdStatus::bad_filesystem : st;
        if (std::memcmp(buf + 1, ISO_STANDARD_ID, 5) != 0) return CdStatus::bad_filesystem;
        if (buf[0] == ISO_VD_END) return CdStatus::bad_filesystem;
        if (buf[0] != ISO_VD_PRIMARY) continue;
        const std::uint8_t* root = buf + offsetof(iso9660_pvd_t, root_directory_record);
        d.root_lsn = static_cast<std::int32_t>(le32(root + offsetof(iso9660_dir_t, extent)));
        d.root_size = le32(root + offsetof(iso9660_dir_t, size));
        // An extent of 0x80000000 or more turns negative in the signed cast, so this test refuses
        // it along with zero.
        if (d.root_lsn <= 0 || d.root_size == 0) return CdStatus::bad_filesystem;
        d.root_known = true;
        return CdStatus::ok;
    }
    return CdStatus::bad_filesystem;
}

// Appends the entries of one directory sector. Records do not cross a sector boundary, so each
// sector is parsed by itself from offset 0.
void parse_records(const std::uint8_t* buf, std::vector<DirEntry>& out) {
    std::size_t o = 0;
    while (o + kRecordMinBytes <= kForm1DataBytes) {
        const std::size_t len = buf[o];
        if (len == 0) break;  // the rest of the sector is padding
        // With a bad length the start of the next record is unknown, so the rest of this sector is
        // given up; entries already found stay.
        if (len < kRecordMinBytes || o + len > kForm1DataBytes) break;
        const std::uint8_t* r = buf + o;
        const std::size_t name_len = r[kRecordNameLenOffset];
        // Step past the record before the checks below, so that each continue goes on to the next
        // record instead of looping on this one.
        o += len;
        if (kRecordMinBytes + name_len > len || name_len == 0) continue;
        const char* name = reinterpret_cast<const char*>(r + kRecordMinBytes);
        if (name_len == 1 && (name[0] == '\0' || name[0] == '\1')) continue;  // "." and ".."
        DirEntry e;
        e.name = normalise(std::string_view(name, name_len));
        e.lsn = static_cast<std::int32_t>(le32(r + offsetof(iso9660_dir_t, extent)));
        e.size = le32(r + offsetof(iso9660_dir_t, size));
        e.directory = (r[offsetof(iso9660_dir_t, file_flags)] & ISO_DIRECTORY) != 0;
        // The XA record follows the name (padded to an even offset).
        const std::size_t su = kRecordMinBytes + name_len + ((name_len % 2 == 0) ? 1 : 0);
        // For the 12 characters of "README.TXT;1" su is 33 + 12 + 1 = 46; for 11 characters it is
        // 44, with no pad byte. The whole XA record must still fit inside len.
        if (su + sizeof(iso9660_xa_t) <= len) {
            const std::uint8_t* xa = r + su;
            if (xa[offsetof(iso9660_xa_t, signature)] == 'X' && xa[offsetof(iso9660_xa_t, signature) + 1] == 'A') {
                // XA attributes are stored high byte first, unlike the little-endian halves read
                // by le32.
                const std::uint16_t attr = static_cast<std::uint16_t>(
                    (xa[offsetof(iso9660_xa_t, attributes)] << 8) | xa[offsetof(iso9660_xa_t, attributes) + 1]);
                e.cdda = (attr & XA_ATTR_CDDA) != 0;
                // The two flags exclude each other, and CD audio wins if the disc sets both.
                e.form2 = !e.cdda && (attr & XA_ATTR_MODE2FORM2) != 0;
            }
        }
        // A name such as ";1" is empty once normalised and could not be looked up.
        if (e.lsn < 0 || e.name.empty()) continue;
        out.push_back(std::move(e));
    }
}

// On success out points into the Drive's cache. The pointer holds until the cache is next cleared,
// so use it, or copy from it, under the mutex and before another call to this function. The size
// matters only on the first read, since a cached list is found by lsn alone.
CdStatus read_directory(Drive& d, std::int32_t lsn, std::uint32_t size, const std::vector<DirEntry>*& out) {
    auto it = d.directories.find(lsn);
    if (it != d.directories.end()) {
        out = &it->second;
        return CdStatus::ok;
    }
    // Rounds up to whole sectors: 2048 bytes give 1, 2049 give 2.
    std::uint32_t sectors = (size + kForm1DataBytes - 1) / kForm1DataBytes;
    if (sectors == 0 || sectors > kMaxDirectorySectors) return CdStatus::bad_filesystem;
    // The list is built locally and cached only when every sector has been read, so a failed read
    // leaves no partial directory behind.
    std::vector<DirEntry> entries;
    std::uint8_t buf[kForm1DataBytes];
    for (std::uint32_t i = 0; i < sectors; ++i) {
        const CdStatus st = read_user_data(d, lsn + static_cast<std::int32_t>(i), buf);
        if (st != CdStatus::ok) return st == CdStatus::out_of_range ? CdStatus::bad_filesystem : st;
        parse_records(buf, entries);
    }
    // A full cache is dropped whole rather than entry by entry; this ends the life of every list
    // handed out earlier.
    if (d.directories.size() >= kMaxCachedDirectories) d.directories.clear();
    auto [pos, inserted] = d.directories.emplace(lsn, std::move(entries));
    (void)inserted;
    out = &pos->second;
    return CdStatus::ok;
}

// Splits a path without touching the disc. "d:\a\..\b.txt;1" gives drive 3 and the single part
// "B.TXT". Both slashes separate, repeated ones count as one, and "D:" or "D:\" gives no parts,
// which means the root.
bool parse_disc_path(std::string_view path, int& drive, std::vector<std::string>& parts) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char letter = upper(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    drive = letter - 'A';
    parts.clear();
    std::size_t i = 2;
    // At i == size one last empty part is taken and ignored; j + 1 then ends the loop.
    while (i <= path.size()) {
        std::size_t j = i;
        while (j < path.size() && path[j] != '\\' && path[j] != '/') ++j;
        std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            // At the root ".." stays at the root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            // The depth is that of the path resolved so far, so a ".." makes room for another
            // part.
            if (part.size() > 255 || parts.size() >= kMaxPathDepth) return false;
            for (char c : part)
                if (static_cast<unsigned char>(c) < 0x20) return false;
            parts.push_back(normalise(part));
        }
        i = j + 1;
    }
    return true;
}

DiscFileInfo file_info(const Drive& d, int drive, const DirEntry& e) {
    DiscFileInfo out;
    out.drive = drive;
    out.first_lsn = e.lsn;
    // The sum is done in 64 bits because a size near 4 GiB would wrap in 32.
    out.sector_count = static_cast<std::uint32_t>((static_cast<std::uint64_t>(e.size) + kForm1DataBytes - 1) / kForm1DataBytes);
    out.directory = e.directory;
    out.form2 = e.form2;
    out.cdda = e.cdda;
    // Form 2 and audio files count the full payload of each sector instead of the recorded size.
    // An audio file recorded as 4097 bytes has 3 sectors and reads as 3 * 2352 = 7056 bytes.
    out.size_bytes = e.form2  ? static_cast<std::uint64_t>(out.sector_count) * kForm2DataBytes
                     : e.cdda ? static_cast<std::uint64_t>(out.sector_count) * kRawSectorBytes
                              : e.size;
    out.disc_serial = d.serial;
    return out;
}

// With the drive's mutex held.
CdStatus lookup(Drive& d, int drive, const std::vector<std::string>& parts, DiscFileInfo& out) {
    CdStatus st = d.ready();
    if (st != CdStatus::ok) return st;
    st = find_root(d);
    if (st != CdStatus::ok) return st;
    // The root has no entry of its own in the walk, so one is made up from the volume descriptor;
    // with no parts it is also the result.
    DirEntry cur;
    cur.lsn = d.root_lsn;
    cur.size = d.root_size;
    cur.directory = true;
    for (const std::string& part : parts) {
        // A file in the middle of a path counts as not found.
        if (!cur.directory) return CdStatus::not_found;
        const std::vector<DirEntry>* entries = nullptr;
        st = read_directory(d, cur.lsn, cur.size, entries);
        if (st != CdStatus::ok) return st;
        const DirEntry* hit = nullptr;
        for (const DirEntry& e : *entries)
            if (e.name == part) {
                hit = &e;
                break;
            }
        if (hit == nullptr) return CdStatus::not_found;
        // A copy, since the next read_directory may clear the cache that hit points into.
        cur = *hit;
    }
    out = file_info(d, drive, cur);
    return CdStatus::ok;
}

// Must choose in the same order as file_info and read_payload, or offsets would land in the wrong
// sector.
std::size_t payload_bytes(const DiscFileInfo& f) {
    return f.form2 ? kForm2DataBytes : f.cdda ? kRawSectorBytes : kForm1DataBytes;
}

// One sector's payload, as a plain read of the file sees it. With the drive's mutex held.
CdStatus read_payload(Drive& d, const DiscFileInfo& f, std::int32_t lsn, std::uint8_t* out) {
    if (lsn < 0 || lsn >= d.source->end_lsn()) return CdStatus::out_of_range;
    if (!f.form2 && !f.cdda) return read_user_data(d, lsn, out);
    std::uint8_t raw[kRawSectorBytes];
    const CdStatus st = d.source->read_raw_sector(lsn, std::span<std::uint8_t, kRawSectorBytes>(raw));
    if (st != CdStatus::ok) return st;
    if (f.cdda) {
        std::memcpy(out, raw, kRawSectorBytes);
    } else {
        std::memcpy(out, raw + kMode2DataOffset, kForm2DataBytes);
    }
    return CdStatus::ok;
}

// Hands the Drive back unlocked. The index is checked first because file comes from the caller and
// may hold any number.
CdStatus open_file_drive(const DiscFileInfo& file, std::shared_ptr<Drive>& d) {
    if (file.drive < 0 || file.drive >= kDriveCount) return CdStatus::bad_drive;
    d = get_drive(file.drive);
    if (!d) return CdStatus::not_mounted;
    if (file.directory) return CdStatus::not_a_file;
    return CdStatus::ok;
}

}  // namespace

// Lists a directory of a source that is not mounted, by lending it to a temporary Drive. The
// source is moved back before returning, on success and on error alike.
CdStatus list_source_directory(std::unique_ptr<DriveSource>& source, const std::vector<std::string>& parts,
                               std::vector<DirEntry>& out) {
    Drive d;
    d.source = std::move(source);
    DiscFileInfo dir;
    // There is no drive letter here; the -1 ends up only in dir, which stays local.
    CdStatus st = lookup(d, -1, parts, dir);
    if (st == CdStatus::ok && !dir.directory) st = CdStatus::not_found;
    const std::vector<DirEntry>* entries = nullptr;
    if (st == CdStatus::ok) st = read_directory(d, dir.first_lsn, static_cast<std::uint32_t>(dir.size_bytes), entries);
    // Copied, because the cached list dies with the temporary Drive.
    if (st == CdStatus::ok) out = *entries;
    source = std::move(d.source);
    return st;
}

bool is_disc_path(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char letter = upper(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    // Here the letter must also belong to a CD drive; parse_disc_path checks only its form.
    return is_cd_drive(letter - 'A');
}

CdStatus find_disc_file(std::string_view path, DiscFileInfo& out) {
    int drive = -1;
    std::vector<std::string> parts;
    if (!parse_disc_path(path, drive, parts)) return CdStatus::bad_path;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    // The lock is declared after d, so the mutex is released before this reference to the Drive is
    // dropped.
    std::lock_guard lock(d->mutex);
    return lookup(*d, drive, parts, out);
}

CdStatus list_disc_directory(std::string_view path, std::vector<DiscDirEntry>& out) {
    out.clear();
    int drive = -1;
    std::vector<std::string> parts;
    if (!parse_disc_path(path, drive, parts)) return CdStatus::bad_path;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    std::lock_guard lock(d->mutex);
    DiscFileInfo dir;
    CdStatus st = lookup(*d, drive, parts, dir);
    if (st != CdStatus::ok) return st;
    if (!dir.directory) return CdStatus::not_a_file;
    const std::vector<DirEntry>* entries = nullptr;
    st = read_directory(*d, dir.first_lsn, static_cast<std::uint32_t>(dir.size_bytes), entries);
    if (st != CdStatus::ok) return st;
    for (const DirEntry& e : *entries) out.push_back({e.name, file_info(*d, drive, e)});
    return CdStatus::ok;
}

CdStatus read_disc_file(const DiscFileInfo& file, std::uint64_t offset, std::span<std::uint8_t> out,
                        std::size_t& bytes_read) {
    bytes_read = 0;
    std::shared_ptr<Drive> d;
    CdStatus st = open_file_drive(file, d);
    if (st != CdStatus::ok) return st;
    std::lock_guard lock(d->mutex);
    st = d->ready();
    if (st != CdStatus::ok) return st;
    // A DiscFileInfo from another disc would point at unrelated sectors.
    if (d->serial != file.disc_serial) return CdStatus::disc_changed;
    // Reading at or past the end succeeds with zero bytes.
    if (offset >= file.size_bytes) return CdStatus::ok;
    const std::size_t unit = payload_bytes(file);
    std::uint64_t want = std::min<std::uint64_t>(out.size(), file.size_bytes - offset);
    std::uint8_t buf[kRawSectorBytes];
    while (want > 0) {
        // With 2048-byte units, offset 5000 and 100 bytes wanted, index is 2, within is 904 and
        // take is 100. Only the first sector can start at a nonzero within.
        const std::uint64_t index = offset / unit;
        const std::size_t within = static_cast<std::size_t>(offset % unit);
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(want, unit - within));
        if (index >= file.sector_count) break;
        st = read_payload(*d, file, file.first_lsn + static_cast<std::int32_t>(index), buf);
        // Bytes already copied are reported as a short success; the error shows up when the caller
        // reads on from there.
        if (st != CdStatus::ok) return bytes_read > 0 ? CdStatus::ok : st;
        std::memcpy(out.data() + bytes_read, buf + within, take);
        bytes_read += take;
        offset += take;
        want -= take;
    }
    return CdStatus::ok;
}

CdStatus read_disc_file_raw(const DiscFileInfo& file, std::uint32_t first_sector, std::uint32_t count,
                            std::span<std::uint8_t> out) {
    std::shared_ptr<Drive> d;
    CdStatus st = open_file_drive(file, d);
    if (st != CdStatus::ok) return st;
    // Dividing the buffer size avoids the overflow that multiplying count could bring.
    if (count == 0 || out.size() / kRawSectorBytes < count) return CdStatus::bad_argument;
    // In 32 bits, 0xFFFFFFFF + 1 would wrap to 0 and pass.
    if (static_cast<std::uint64_t>(first_sector) + count > file.sector_count) return CdStatus::out_of_range;
    std::lock_guard lock(d->mutex);
    st = d->ready();
    if (st != CdStatus::ok) return st;
    if (d->serial != file.disc_serial) return CdStatus::disc_changed;
    if (!d->source->has_raw_sectors()) return CdStatus::no_raw_sectors;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int64_t lsn = static_cast<std::int64_t>(file.first_lsn) + first_sector + i;
        if (lsn >= d->source->end_lsn()) return CdStatus::out_of_range;
        st = d->source->read_raw_sector(static_cast<std::int32_t>(lsn),
                                        std::span<std::uint8_t, kRawSectorBytes>(out.data() + i * kRawSectorBytes, kRawSectorBytes));
        // Unlike read_disc_file, a failure part way is returned as an error, though earlier
        // sectors are already in out.
        if (st != CdStatus::ok) return st;
    }
    return CdStatus::ok;
}

}  // namespace plat
