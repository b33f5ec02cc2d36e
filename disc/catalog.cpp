// The Video CD catalogue.
#include "disc/catalog.h"

#include <cstring>

#include "disc/cdrom.h"
#include "disc/psd.h"
#include "platform/cdrom.h"

using namespace win;

char VCD_Drive;
uint32_t PSD_Generation;
char Album_ID[17];
uint16_t Offset_Multiplier;
uint16_t Entry_Count;
EntryRecord Entry_Table[MAX_ENTRIES];
HMMIO PSD_File;
int16_t PSD_Extended;
int16_t Disc_Is_SVCD;

namespace {

constexpr int ENTRY_BUFFER_BYTES = 2048;   // 512 entries, read from offset 12
constexpr int INFO_MIN_BYTES = 56;         // up to the offset multiplier and the list id

uint8_t DecodeBCD(uint8_t b) { return static_cast<uint8_t>((b >> 4) * 10 + (b & 0x0F)); }
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// "%c:%s" of the drive letter and a path of the disc.
void DiscFileName(char* name, std::size_t capacity, char letter, const char* path) {
    wsprintf(name, capacity, "%c:%s", letter, path);
}

}  // namespace

void ResetVCDInfo() {
    if (PSD_File) mmioClose(PSD_File, 0);
    PSD_File = 0;
    VCD_Drive = 0;
    Album_ID[0] = 0;
    Offset_Multiplier = 0;
    Entry_Count = 0;
    PSD_Extended = 0;
    Disc_Is_SVCD = 0;
}

namespace {

// Where a disc keeps its catalogue files, and what they must say.
struct CatalogFiles {
    const char* entries;
    const char* entries_id[2];
    uint8_t version;
    const char* info;
    const char* info_id[2];
    const char* lot;
    const char* psd;
    const char* psd_extended;  // null: the disc has none
};

constexpr CatalogFiles VCD_FILES = {"\\VCD\\ENTRIES.VCD", {"ENTRYVCD", nullptr}, 2, "\\VCD\\INFO.VCD",
                                    {"VIDEO_CD", nullptr}, "\\VCD\\LOT.VCD", "\\VCD\\PSD.VCD",
                                    "\\EXT\\PSD_X.VCD"};
// A Super Video CD: the same records under \SVCD, version 1; its PSD.SVD holds the selection
// areas itself (no extended file).
constexpr CatalogFiles SVCD_FILES = {"\\SVCD\\ENTRIES.SVD", {"ENTRYVCD", "ENTRYSVD"}, 1, "\\SVCD\\INFO.SVD",
                                     {"SUPERVCD", "HQ-VCD  "}, "\\SVCD\\LOT.SVD", "\\SVCD\\PSD.SVD", nullptr};

bool IdIs(const uint8_t* header, const char* const (&ids)[2]) {
    for (const char* id : ids)
        if (id && std::memcmp(header, id, 8) == 0) return true;
    return false;
}

int16_t ReadCatalogFiles(char letter, const CatalogFiles& files) {
    char name[64];
    uint8_t header[60];
    // 512 entries as read from offset 12, and room for the entries past the 512th of a disc
    // that lists up to 1024: those are read from the file too, never from outside the buffer.
    uint8_t entries[MAX_ENTRIES * 4];
    FILESTAT lot_status, psd_status, psdx_status;
    PSDRecord scratch;

    ResetVCDInfo();
    std::memset(entries, 0, sizeof entries);
    std::memset(header, 0, sizeof header);

    DiscFileName(name, sizeof name, letter, files.entries);
    HMMIO file = mmioOpen(name, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!file) return 0;
    const LONG header_read = mmioRead(file, reinterpret_cast<char*>(header), 20);
    mmioSeek(file, 12, SEEK_SET);
    const LONG entries_read = mmioRead(file, reinterpret_cast<char*>(entries), ENTRY_BUFFER_BYTES);
    const uint16_t count = BigEndian16(header + 10);
    if (entries_read == ENTRY_BUFFER_BYTES && count > 512 && count <= MAX_ENTRIES)
        mmioRead(file, reinterpret_cast<char*>(entries + ENTRY_BUFFER_BYTES), (count - 512) * 4);
    mmioClose(file, 0);
    if (header_read <= 0 || entries_read <= 0) return 0;
    if (!IdIs(header, files.entries_id) || header[8] != files.version || header[9] != 0) return 0;

    Entry_Count = count;
    if (Entry_Count > MAX_ENTRIES) return 0;
    for (uint16_t i = 0; i < Entry_Count; ++i) {
        const uint8_t* e = entries + 4 * i;
        Entry_Table[i].track = DecodeBCD(e[0]);
        Entry_Table[i].start_sector =
            (static_cast<int32_t>(DecodeBCD(e[1])) * 60 + DecodeBCD(e[2])) * 75 + DecodeBCD(e[3]) - 150;
    }

    std::memset(header, 0, sizeof header);
    DiscFileName(name, sizeof name, letter, files.info);
    file = mmioOpen(name, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!file) return 0;
    const LONG info_read = mmioRead(file, reinterpret_cast<char*>(header), 60);
    mmioClose(file, 0);
    if (info_read < INFO_MIN_BYTES) return 0;
    if (!IdIs(header, files.info_id) || header[8] != files.version || header[9] != 0) return 0;
    if (BigEndian32(header + 44) == 0) return 0;

    Offset_Multiplier = header[51];

    char album[17];
    std::memcpy(album, header + 10, 16);
    album[16] = 0;
    wsprintf(Album_ID, "%16s", album);
    Album_ID[16] = 0;
    for (int i = 15; i >= 0 && Album_ID[i] == ' '; --i) Album_ID[i] = 0;

    DiscFileName(name, sizeof name, letter, files.lot);
    if (stat(name, &lot_status) != 0) return 0;
    DiscFileName(name, sizeof name, letter, files.psd);
    if (stat(name, &psd_status) != 0) return 0;

    if (files.psd_extended) {
        DiscFileName(name, sizeof name, letter, files.psd_extended);
        if (stat(name, &psdx_status) == 0 && psdx_status.st_size > psd_status.st_size) {
            ++PSD_Generation;
            PSD_File = mmioOpen(name, nullptr, MMIO_ALLOCBUF | MMIO_READ);
            if (PSD_File) {
                PSD_Extended = 1;
                if (GetItemInfo(&scratch, 0)) return 1;
                mmioClose(PSD_File, 0);
                PSD_File = 0;
            }
        }
    }

    PSD_Extended = 0;
    DiscFileName(name, sizeof name, letter, files.psd);
    ++PSD_Generation;
    PSD_File = mmioOpen(name, nullptr, MMIO_ALLOCBUF | MMIO_READ);
    if (!PSD_File) return 0;
    if (GetItemInfo(&scratch, 0)) return 1;
    mmioClose(PSD_File, 0);
    PSD_File = 0;
    return 0;
}

}  // namespace

int16_t ReadVCDFiles(char letter) { return ReadCatalogFiles(letter, VCD_FILES); }

int16_t ReadSVCDFiles(char letter) {
    if (!ReadCatalogFiles(letter, SVCD_FILES)) return 0;
    Disc_Is_SVCD = 1;
    return 1;
}

// A disc qualifies as a Video CD 2.0 or, failing that, as a Super Video CD with playback control.
// A disc without \SVCD keeps what ReadVCDFiles left of its catalogue.
int16_t ReadDiscCatalog(char letter) {
    if (ReadVCDFiles(letter) == 1) return 1;
    char name[64];
    FILESTAT status;
    DiscFileName(name, sizeof name, letter, SVCD_FILES.info);
    if (stat(name, &status) != 0) return 0;
    return ReadSVCDFiles(letter);
}

int16_t FindVCDDrive(uint8_t drive, char* album_out) {
    ResetVCDInfo();
    uint8_t found = 0;
    if (drive == 0xFF) {
        bool accepted = false;
        // A to Z; a disc the user has just chosen (an image from the file dialog) first.
        for (const int order : plat::drives_in_search_order()) {
            const uint8_t d = static_cast<uint8_t>(order);
            if (!IsVCDDrive(d)) continue;
            if (ReadDiscCatalog(static_cast<char>('A' + d)) == 1) {
                found = d;
                accepted = true;
                break;
            }
            ResetVCDInfo();
        }
        if (!accepted) return 0;
    } else {
        if (drive > 25 || !IsVCDDrive(drive) || ReadDiscCatalog(static_cast<char>('A' + drive)) == 0) return 0;
        found = drive;
    }
    VCD_Drive = static_cast<char>('A' + found);
    if (album_out) std::memcpy(album_out, Album_ID, sizeof Album_ID);
    return 1;
}

void ResetCatalogState() {
    if (PSD_File) mmioClose(PSD_File, 0);
    PSD_File = 0;
    VCD_Drive = 0;
    std::memset(Album_ID, 0, sizeof Album_ID);
    Offset_Multiplier = 0;
    Entry_Count = 0;
    std::memset(Entry_Table, 0, sizeof Entry_Table);
    PSD_Extended = 0;
    Disc_Is_SVCD = 0;
}
