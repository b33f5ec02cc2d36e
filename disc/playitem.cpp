// Play items.
#include "disc/playitem.h"

#include <cstring>

#include "disc/catalog.h"
#include "platform/mmio.h"

using namespace win;

// Sorts a play item number by range into track, entry point or segment item, then probes the disc
// for the file names that could hold it. Entry points go through the track lookup and add their
// start sector, while segment items are looked up directly. Drive letter, disc kind and entry
// table are shared state that this code reads but does not set.
PlayItemFileRecord PlayItemFile;

namespace {

bool FileExists(const char* path) {
    FILESTAT status;
    return stat(path, &status) == 0;
}

}  // namespace

// Leaves start_sector alone, so the caller has to set it. The MPEG names count from the second
// track: t = 2 looks for number 01.
int16_t GetTrackFile(PlayItemFileRecord* record, uint16_t t) {
    char name[256];
    record->track = t;
    if (Disc_Is_SVCD) {
        // A Super Video CD keeps its tracks as \MPEG2\AVSEQnn.MPG and has no CD-DA tracks.
        wsprintf(name, "%c:\\MPEG2\\AVSEQ%02d.MPG", VCD_Drive, t - 1);
        if (FileExists(name)) {
            record->kind = ITEM_MPEG;
            std::strcpy(record->path, name);
            return 1;
        }
        record->track = 0;
        return 0;
    }
    wsprintf(name, "%c:\\MPEGAV\\MUSIC%02d.DAT", VCD_Drive, t - 1);
    if (FileExists(name)) {
        record->kind = ITEM_MPEG;
        std::strcpy(record->path, name);
        return 1;
    }
    wsprintf(name, "%c:\\MPEGAV\\AVSEQ%02d.DAT", VCD_Drive, t - 1);
    if (FileExists(name)) {
        record->kind = ITEM_MPEG;
        std::strcpy(record->path, name);
        return 1;
    }
    // CD-DA names carry the track number itself, so t = 3 looks for AUDIO03.
    wsprintf(name, "%c:\\CDDA\\AUDIO%02d.DAT", VCD_Drive, t);
    if (FileExists(name)) {
        record->kind = ITEM_CDDA;
        std::strcpy(record->path, name);
        return 1;
    }
    record->track = 0;
    return 0;
}

int16_t GetEntryFile(PlayItemFileRecord* record, uint16_t e) {
    if (e > Entry_Count) return 0;
    const EntryRecord& entry = Entry_Table[e - 1];
    if (!GetTrackFile(record, entry.track)) return 0;
    record->start_sector = entry.start_sector;
    return 1;
}

int16_t GetPlayItemFile(PlayItemFileRecord* record, uint16_t n) {
    char name[256];
    if (!PSD_File) return 0;
    // Cleared before the lookup, so a number outside every range leaves ITEM_NONE and an empty
    // path.
    record->start_sector = 0;
    record->kind = ITEM_NONE;
    record->path[0] = 0;
    record->track = 0;
    if (n >= 2 && n <= 99) return GetTrackFile(record, n);
    // Entries count from 1: item 100 is entry 1, held in Entry_Table[0].
    if (n >= 100 && n <= 599) return GetEntryFile(record, static_cast<uint16_t>(n - 99));
    if (n >= 1000 && n <= 2979) {
        // Item 1000 becomes ITEM0001 and item 2979 becomes ITEM1980.
        wsprintf(name, Disc_Is_SVCD ? "%c:\\SEGMENT\\ITEM%04d.MPG" : "%c:\\SEGMENT\\ITEM%04d.DAT", VCD_Drive,
                 n - 999);
        if (!FileExists(name)) return 0;
        record->kind = ITEM_MPEG;
        record->track = 1;
        std::strcpy(record->path, name);
        return 1;
    }
    return 0;
}

void ResetPlayItemState() { std::memset(&PlayItemFile, 0, sizeof PlayItemFile); }
