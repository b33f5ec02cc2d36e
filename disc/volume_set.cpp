// The disc's place in a set of discs.
#include "disc/volume_set.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "disc/catalog.h"
#include "platform/cdrom.h"
#include "platform/mmio.h"

using namespace win;

// ReadDiscVolume fills these fields from the INFO file of the first matching drive, and the set
// queries then work from them without reading that file again. FindSetVolume needs both a valid
// place in a set and an image path, so it finds nothing until ReadDiscVolume has run.
// ResetVolumeState puts all of them back to "no disc".
int16_t Volume_Count;
int16_t Volume_Number;
uint8_t Volume_Flags;
char Volume_Album[17];
char Volume_Image[256];
int16_t Volume_Drive = -1;

namespace {

// The INFO file of the disc in `letter`: 1 when one of a Video CD or a Super Video CD was read.
int16_t ReadInfoHead(char letter, uint8_t* head, LONG size) {
    // A file that opens but yields fewer than 44 bytes is passed over too, so a caller may rely on
    // bytes 0 to 43, the last being the status flags.
    for (const char* path : {"%c:\\VCD\\INFO.VCD", "%c:\\SVCD\\INFO.SVD"}) {
        char name[64];
        wsprintf(name, path, letter);
        HMMIO file = mmioOpen(name, nullptr, MMIO_READ);
        if (!file) continue;
        // A file of 44 to 59 bytes is accepted, so the rest of the buffer must not hold stale
        // stack bytes.
        std::memset(head, 0, static_cast<std::size_t>(size));
        const LONG got = mmioRead(file, reinterpret_cast<char*>(head), size);
        mmioClose(file, 0);
        if (got >= 44) return 1;
    }
    return 0;
}

}  // namespace

// Count and number are stored high byte first: bytes 0x00 0x03 give 3. On failure the outputs stay
// untouched, which lets ReadDiscVolume pass the globals directly and try the next drive.
int16_t ReadVolumeLabel(uint8_t drive, int16_t* count, int16_t* number, char* album17) {
    uint8_t head[60];
    if (!plat::is_cd_drive(drive) || !ReadInfoHead(static_cast<char>('A' + drive), head, sizeof head)) return 0;
    *count = static_cast<int16_t>((head[26] << 8) | head[27]);
    *number = static_cast<int16_t>((head[28] << 8) | head[29]);
    std::memcpy(album17, head + 10, 16);
    album17[16] = 0;
    for (int i = 15; i >= 0 && (album17[i] == ' ' || album17[i] == 0); --i) album17[i] = 0;
    return 1;
}

void ReadDiscVolume() {
    ResetVolumeState();
    std::vector<int> drives;
    if (VCD_Drive) drives.push_back(VCD_Drive - 'A');
    else drives = plat::drives_in_search_order();
    for (const int drive : drives) {
        if (!ReadVolumeLabel(static_cast<uint8_t>(drive), &Volume_Count, &Volume_Number, Volume_Album)) continue;
        uint8_t head[60];
        // Read a second time because ReadVolumeLabel does not hand out the flags byte.
        ReadInfoHead(static_cast<char>('A' + drive), head, sizeof head);
        Volume_Flags = head[43];
        Volume_Drive = static_cast<int16_t>(drive);
        const std::string image = plat::drive_image_path(drive);
        // A path of 256 or more characters is not cut short: Volume_Image stays empty and
        // FindSetVolume then returns 0.
        if (image.size() < sizeof Volume_Image) std::snprintf(Volume_Image, sizeof Volume_Image, "%s", image.c_str());
        return;
    }
}

void PreferDrive(uint8_t drive) { plat::set_preferred_drive(drive); }

void EjectVolumeDrive() {
    if (Volume_Drive >= 0) plat::drive_eject(Volume_Drive);
}

// Number 3 of 2 counts as no set, and so does a count of 0x8000 or more, which turns negative in
// int16_t.
int16_t DiscInSet() {
    return Volume_Count > 1 && Volume_Number >= 1 && Volume_Number <= Volume_Count ? 1 : 0;
}

int16_t FindSetVolume(int16_t volume, char* path, std::size_t capacity) {
    path[0] = 0;
    if (!DiscInSet() || Volume_Image[0] == 0) return 0;
    plat::DiscLabel own;
    own.album = Volume_Album;
    own.volume_count = Volume_Count;
    own.volume_number = Volume_Number;
    own.svcd = Disc_Is_SVCD != 0;
    // A whole disc has no catalogue read: its INFO file's name says which kind it is.
    char name[64];
    FILESTAT status;
    const char letter = VCD_Drive;
    if (!letter) {
        for (const int d : plat::drives_in_search_order())
            if (plat::drive_image_path(d) == Volume_Image) {
                wsprintf(name, "%c:\\SVCD\\INFO.SVD", 'A' + d);
                own.svcd = stat(name, &status) == 0;
            }
    }
    std::vector<std::string> notes;
    const std::vector<plat::SetVolume> set = plat::disc_set_beside(Volume_Image, own, notes);
    for (const std::string& note : notes) {
        OutputDebugString(note.c_str());
        OutputDebugString("\n");
    }
    for (const plat::SetVolume& v : set) {
        if (v.volume != volume) continue;
        // The terminating zero needs room as well: a capacity of 256 takes at most 255 characters.
        if (v.path.size() >= capacity) return 0;
        std::snprintf(path, capacity, "%s", v.path.c_str());
        return 1;
    }
    return 0;
}

// Id 3 reads the two bytes at position 6; 0x01 0x20 there give 288. The wide return type keeps
// offsets from 0x8000 up apart from -1.
int32_t ListOffsetOfId(uint16_t list_id) {
    if (!VCD_Drive || list_id == 0) return -1;
    char name[64];
    wsprintf(name, Disc_Is_SVCD ? "%c:\\SVCD\\LOT.SVD" : PSD_Extended ? "%c:\\EXT\\LOT_X.VCD" : "%c:\\VCD\\LOT.VCD",
             VCD_Drive);
    HMMIO file = mmioOpen(name, nullptr, MMIO_READ);
    if (!file) return -1;
    uint8_t entry[2] = {0xFF, 0xFF};
    // After two reserved bytes, entry k - 1 holds the offset of list id k.
    mmioSeek(file, 2 * list_id, SEEK_SET);
    const LONG got = mmioRead(file, reinterpret_cast<char*>(entry), 2);
    mmioClose(file, 0);
    const uint16_t offset = static_cast<uint16_t>((entry[0] << 8) | entry[1]);
    return got == 2 && offset != 0xFFFF ? offset : -1;
}

void ResetVolumeState() {
    Volume_Count = 0;
    Volume_Number = 0;
    Volume_Flags = 0;
    std::memset(Volume_Album, 0, sizeof Volume_Album);
    std::memset(Volume_Image, 0, sizeof Volume_Image);
    Volume_Drive = -1;
}
