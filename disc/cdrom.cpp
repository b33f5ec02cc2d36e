// CD-ROM drive access. The device requests are served by the platform drive table in
// SendDeviceRequest, which reads the request header and the control block just as a CD-ROM
// device driver would, so the routines above it build their requests the DOS way.
#include "disc/cdrom.h"

#include <cstring>
#include <span>

#include "disc/psd.h"
#include "platform/cdrom.h"

using namespace win;

// Turns drive operations into device requests in one shared buffer: IoctlRequest and ReadLong
// write a header and parameters, SendDeviceRequest hands them to ServeRequest, and the reply lands
// in the transfer area, where the caller reads it by byte offset. The next request overwrites that
// reply, so values needed later must be copied out first. InitDiscAccess has to run before any
// request, since it allocates the buffer and fills Drive_Table, which CheckedEntry consults.
// CheckVCDDisc chains several requests to decide whether a disc may be a Video CD.
DriveEntry Drive_Table[26];
DriveEntry* Default_Drive;
int16_t Is_WinNT;
HGLOBAL Transfer_Buffer;
uint8_t* Transfer_Header;
uint8_t* Transfer_Area;
uint16_t Transfer_Sectors;

namespace {

constexpr uint16_t HEADER_SIZE = 64;
constexpr uint8_t CMD_IOCTL_INPUT = 3;
constexpr uint8_t CMD_IOCTL_OUTPUT = 12;
constexpr uint8_t CMD_READ_LONG = 128;
constexpr uint8_t CTL_AUDIO_DISK_INFO = 10;
constexpr uint8_t CTL_AUDIO_TRACK_INFO = 11;
constexpr uint8_t CTL_EJECT_DISK = 0;
constexpr uint8_t CTL_CLOSE_TRAY = 5;
constexpr uint16_t STATUS_ERROR = 0x8000;
constexpr uint16_t STATUS_DONE = 0x0100;

// Low byte first whatever the host's byte order: 0x0930 is stored as 30 09. ServeRequest reads
// fields back with get16 and get32, so both sides must keep this order.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (static_cast<uint32_t>(get16(p + 2)) << 16); }

// A Red Book address (frame, second, minute, 0) of a logical sector.
uint32_t RedBook(int32_t lsn) {
    // Sector 0 lies two seconds, 150 frames at 75 a second, into the disc. Sector 16 gives f =
    // 166, so frame 16, second 2, minute 0, packed as 0x00000210.
    const int32_t f = lsn + 150;
    return static_cast<uint32_t>(f % 75) | (static_cast<uint32_t>((f / 75) % 60) << 8) |
           (static_cast<uint32_t>(f / 4500) << 16);
}

// The result becomes the low byte of the status word, which SendDeviceRequest adds to
// CDERR_DEVICE. With no disc the status is 0x8102 and the caller gets CDERR_DEVICE + 2.
uint8_t DeviceError(plat::CdStatus st) {
    switch (st) {
        case plat::CdStatus::bad_drive:
        case plat::CdStatus::not_mounted: return DEVERR_UNKNOWN_UNIT;
        case plat::CdStatus::no_disc: return DEVERR_NOT_READY;
        case plat::CdStatus::no_raw_sectors: return DEVERR_UNKNOWN_COMMAND;
        case plat::CdStatus::bad_track:
        case plat::CdStatus::out_of_range: return DEVERR_SECTOR_NOT_FOUND;
        case plat::CdStatus::read_error: return DEVERR_READ_FAULT;
        case plat::CdStatus::disc_changed: return DEVERR_DISK_CHANGE;
        default: return DEVERR_GENERAL_FAILURE;
    }
}

// The drive's side of a request: carries it out and returns the status word.
uint16_t ServeRequest(uint8_t drive) {
    const uint8_t command = Transfer_Header[2];
    plat::CdStatus st = plat::CdStatus::ok;
    if (command == CMD_IOCTL_INPUT && Transfer_Area[0] == CTL_AUDIO_DISK_INFO) {
        plat::TrackRange range;
        st = plat::drive_track_range(drive, range);
        if (st == plat::CdStatus::ok) {
            plat::TrackInfo last;
            st = plat::drive_track_info(drive, range.last, last);
            Transfer_Area[1] = static_cast<uint8_t>(range.first);
            Transfer_Area[2] = static_cast<uint8_t>(range.last);
            put32(Transfer_Area + 3, RedBook(last.start_lsn + last.length_sectors));
        }
    } else if (command == CMD_IOCTL_INPUT && Transfer_Area[0] == CTL_AUDIO_TRACK_INFO) {
        plat::TrackInfo info;
        // Byte 1 carries the track number in, put there through IoctlRequest's extra argument; the
        // reply starts at byte 2.
        st = plat::drive_track_info(drive, Transfer_Area[1], info);
        if (st == plat::CdStatus::ok) {
            put32(Transfer_Area + 2, RedBook(info.start_lsn));
            Transfer_Area[6] = info.control;
        }
    } else if (command == CMD_IOCTL_OUTPUT && Transfer_Area[0] == CTL_EJECT_DISK) {
        st = plat::drive_eject(drive);
    } else if (command == CMD_IOCTL_OUTPUT && Transfer_Area[0] == CTL_CLOSE_TRAY) {
        st = plat::drive_close_tray(drive);
    } else if (command == CMD_READ_LONG && Transfer_Header[13] == 0 && Transfer_Header[24] == 1) {
        const uint16_t count = get16(Transfer_Header + 18);
        const int32_t start = static_cast<int32_t>(get32(Transfer_Header + 20));
        if (count == 0 || count > Transfer_Sectors) return STATUS_ERROR | STATUS_DONE | DEVERR_GENERAL_FAILURE;
        // The first failing sector ends the loop. Sectors read before it stay in the transfer
        // area.
        for (uint16_t i = 0; i < count && st == plat::CdStatus::ok; ++i)
            st = plat::drive_read_raw_sector(
                drive, start + i,
                std::span<uint8_t, plat::kRawSectorBytes>(Transfer_Area + i * RAW_SECTOR_SIZE, plat::kRawSectorBytes));
    } else {
        return STATUS_ERROR | STATUS_DONE | DEVERR_UNKNOWN_COMMAND;
    }
    if (st != plat::CdStatus::ok) return STATUS_ERROR | STATUS_DONE | DeviceError(st);
    return STATUS_DONE;
}

// Fills the common part of a request header for the entry's drive.
void BeginRequest(const DriveEntry* entry, uint8_t length, uint8_t command) {
    Transfer_Header[0] = length;
    Transfer_Header[1] = entry->subunit;
    Transfer_Header[2] = command;
    put16(Transfer_Header + 3, 0);
}

int32_t IoctlRequest(DriveEntry* entry, uint8_t command, uint8_t control, uint16_t length, uint8_t extra = 0) {
    if (!Transfer_Area) return -1;  // the layer is not (or no longer) started
    // Cleared before the control code goes in, so bytes the request doesn't fill read as 0. The
    // one-byte blocks of eject and tray have no room for extra.
    std::memset(Transfer_Area, 0, length);
    Transfer_Area[0] = control;
    if (length > 1) Transfer_Area[1] = extra;
    BeginRequest(entry, 26, command);
    Transfer_Header[13] = 0;
    put16(Transfer_Header + 14, HEADER_SIZE);  // transfer address: offset 64 of the buffer
    put16(Transfer_Header + 16, 0);
    put16(Transfer_Header + 18, length);
    put16(Transfer_Header + 20, 0);
    put32(Transfer_Header + 22, 0);
    return SendDeviceRequest(entry);
}

// The drive-number check of the requests; null with the error code in `error`.
DriveEntry* CheckedEntry(uint8_t drive, int32_t& error) {
    // The range test comes first because drive indexes the 26 entries of Drive_Table.
    if (drive > 25) {
        error = CDERR_BAD_DRIVE;
        return nullptr;
    }
    if (!Drive_Table[drive].is_cdrom) {
        error = CDERR_NOT_CDROM;
        return nullptr;
    }
    return &Drive_Table[drive];
}

// The drive an eject or tray operation acts on: the named CD-ROM drive, else the default one.
DriveEntry* TrayEntry(uint8_t drive) {
    // A number that is out of range or not a CD-ROM drive falls back just as DEFAULT_CDROM_DRIVE
    // does. The result is null while Default_Drive is not set.
    if (drive != DEFAULT_CDROM_DRIVE && drive <= 25 && Drive_Table[drive].is_cdrom) return &Drive_Table[drive];
    return Default_Drive;
}

}  // namespace

int16_t IsWinNT() { return (GetWinFlags() & 0x7000) == WF_WINNT ? 1 : 0; }

int InitDiscAccess() {
    Is_WinNT = IsWinNT();
    if (InitDiscAccessSectors(1) > 0) return 1;
    if (Transfer_Buffer) {
        GlobalUnlock(Transfer_Buffer);
        GlobalFree(Transfer_Buffer);
    }
    Transfer_Buffer = 0;
    Transfer_Header = Transfer_Area = nullptr;
    Transfer_Sectors = 0;
    return 0;
}

int32_t InitDiscAccessSectors(uint16_t k) {
    // A second call returns the size already allocated, even if k differs, and doesn't scan again.
    // ExitDiscAccess sets the count to 0 and so allows a fresh start.
    if (Transfer_Sectors != 0) return Transfer_Sectors;
    for (uint8_t d = 0; d < 26; ++d) Drive_Table[d] = DriveEntry{0, d, 0};
    Default_Drive = nullptr;
    // Asks for less until an allocation succeeds, so the returned count can be below the one
    // requested. For k = 1 the block is 64 + 2352 = 2416 bytes.
    for (; k >= 1; --k) {
        Transfer_Buffer = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, HEADER_SIZE + static_cast<DWORD>(RAW_SECTOR_SIZE) * k);
        if (Transfer_Buffer) break;
    }
    if (!Transfer_Buffer) return CDERR_NO_MEMORY;
    Transfer_Header = static_cast<uint8_t*>(GlobalLock(Transfer_Buffer));
    if (!Transfer_Header) {
        GlobalFree(Transfer_Buffer);
        Transfer_Buffer = 0;
        return CDERR_NO_MEMORY;
    }
    Transfer_Sectors = k;
    Transfer_Area = Transfer_Header + HEADER_SIZE;
    // The protected-mode check and the extension's version check have no counterpart here:
    // the platform's drive table is the list of CD-ROM drives.
    ScanCDROMDrives();
    return k;
}

void ExitDiscAccess() {
    // The item table of the PSD reader is released here too. Drive_Table stays filled, but
    // requests now return -1 because the buffer pointers are null.
    if (Item_Table_Handle) {
        GlobalUnlock(Item_Table_Handle);
        GlobalFree(Item_Table_Handle);
    }
    Item_Table_Handle = 0;
    Item_Table = nullptr;
    Item_Table_Capacity = 0;
    if (Transfer_Buffer) {
        GlobalUnlock(Transfer_Buffer);
        GlobalFree(Transfer_Buffer);
    }
    Transfer_Buffer = 0;
    Transfer_Header = Transfer_Area = nullptr;
    Transfer_Sectors = 0;
}

int32_t ScanCDROMDrives() {
    Default_Drive = nullptr;
    for (DriveEntry& e : Drive_Table) e.is_cdrom = 0;
    plat::scan_real_drives();
    const std::vector<int> letters = plat::cd_drives();
    const int32_t n = static_cast<int32_t>(letters.size());
    if (n == 0) return 0;
    if (letters[0] < 26) Default_Drive = &Drive_Table[letters[0]];
    for (int32_t i = 0; i < n && i < 26; ++i) {
        // Drive_Table has no entry past Z, yet such a drive still counts in the returned number
        // and uses up a subunit.
        if (letters[i] >= 26) continue;
        Drive_Table[letters[i]].is_cdrom = 1;
        Drive_Table[letters[i]].subunit = static_cast<uint8_t>(i);
    }
    return n;
}

int32_t SendDeviceRequest(DriveEntry* entry) {
    if (!Transfer_Header || !entry) return -1;
    // The platform drive is picked by entry->drive; the subunit in the header is not consulted.
    const uint16_t status = ServeRequest(entry->drive);
    put16(Transfer_Header + 3, status);
    if (status & STATUS_ERROR) return CDERR_DEVICE + (status & 0xFF);
    return 0;
}

int32_t IsCDROMDrive(uint8_t drive) {
    if (drive > 25) return CDERR_BAD_DRIVE;
    return Drive_Table[drive].is_cdrom;
}

int32_t GetAudioDiskInfo(uint8_t drive) {
    int32_t error = 0;
    DriveEntry* entry = CheckedEntry(drive, error);
    if (!entry) return error;
    return IoctlRequest(entry, CMD_IOCTL_INPUT, CTL_AUDIO_DISK_INFO, 7);
}

int32_t GetAudioTrackInfo(uint8_t drive, uint8_t track) {
    int32_t error = 0;
    DriveEntry* entry = CheckedEntry(drive, error);
    if (!entry) return error;
    return IoctlRequest(entry, CMD_IOCTL_INPUT, CTL_AUDIO_TRACK_INFO, 7, track);
}

int32_t ReadLong(uint8_t drive, int32_t sector, uint16_t count, uint8_t* buffer) {
    int32_t error = 0;
    DriveEntry* entry = CheckedEntry(drive, error);
    if (!entry) return error;
    if (!Transfer_Area) return -1;
    // The same code as a general failure reported by the device, 0xF7F0200C. After InitDiscAccess
    // the limit is one sector a call.
    if (count == 0 || count > Transfer_Sectors) return CDROM_ERROR(0x2000 | DEVERR_GENERAL_FAILURE);
    const std::size_t bytes = static_cast<std::size_t>(count) * RAW_SECTOR_SIZE;
    std::memset(Transfer_Area, 0, bytes);
    BeginRequest(entry, 29, CMD_READ_LONG);
    Transfer_Header[13] = 0;  // logical sector numbers
    put16(Transfer_Header + 14, HEADER_SIZE);
    put16(Transfer_Header + 16, 0);
    put16(Transfer_Header + 18, count);
    put32(Transfer_Header + 20, static_cast<uint32_t>(sector));
    Transfer_Header[24] = 1;  // raw, 2352 bytes a sector
    Transfer_Header[25] = 0;
    Transfer_Header[26] = 0;
    const int32_t result = SendDeviceRequest(entry);
    // The copy is made on failure as well, with zeros for sectors not read thanks to the memset
    // above. The buffer needs room for count * 2352 bytes, and the result alone tells success.
    std::memcpy(buffer, Transfer_Area, bytes);
    return result;
}

int32_t ReadRawSector(uint8_t drive, int32_t sector, uint8_t* buffer) {
    static const uint8_t sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    int32_t result = 0;
    // A sector is accepted when it has the 12-byte sync pattern and a nonzero mode byte at offset
    // 15, which is returned. After two tries the last result stands: negative for a device error,
    // 0 for a sector that was read but lacks either.
    for (int tries = 0; tries < 2; ++tries) {
        result = ReadLong(drive, sector, 1, buffer);
        if (result >= 0 && std::memcmp(buffer, sync, sizeof sync) == 0 && buffer[15] != 0) return buffer[15];
    }
    return result;
}

int32_t CheckVCDDisc(uint8_t drive) {
    uint8_t sector[RAW_SECTOR_SIZE];
    int32_t result = GetAudioDiskInfo(drive);
    if (result < 0) return result;
    // Both track numbers are copied now because the track request below clears and refills
    // Transfer_Area.
    const uint8_t lowest = Transfer_Area[1];
    const uint8_t highest = Transfer_Area[2];
    if (highest < lowest) return 0;
    result = GetAudioTrackInfo(drive, lowest);
    if (result < 0) return result;
    // The mask keeps bits 7, 6 and 4 of the control byte, so 0x40 and 0x60 pass as data tracks
    // while 0x00 (audio) and 0x50 don't.
    if ((Transfer_Area[6] & 0xD0) != 0x40) return 0;
    // Sector 16 holds the first volume descriptor of an ISO 9660 disc. A device error here yields
    // 0, unlike the negative results of the two requests above.
    if (ReadRawSector(drive, 16, sector) != 2) return 0;
    for (int i = 0; i < 5; ++i) {
        // In a Mode 2 sector 12 sync, 4 header and 8 subheader bytes come before the data. The
        // identifier starts at data byte 1, hence 24 + 1 = 25.
        char c = static_cast<char>(sector[25 + i]);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != "CD001"[i]) return 0;
    }
    return 1;
}

int16_t IsVCDDrive(uint8_t drive) {
    if (IsCDROMDrive(drive) <= 0) return 0;
    // A source of 2048-byte sectors (an .iso) has no raw sector to test: as under Windows NT.
    if (Is_WinNT || plat::drive_skips_raw_test(drive)) return 1;
    return CheckVCDDisc(drive) > 0 ? 1 : 0;
}

int32_t EjectDisc(uint8_t drive) {
    DriveEntry* entry = TrayEntry(drive);
    if (!entry) return CDERR_NOT_CDROM;
    int32_t error = 0;
    if (!CheckedEntry(entry->drive, error)) return error;
    return IoctlRequest(entry, CMD_IOCTL_OUTPUT, CTL_EJECT_DISK, 1);
}

int32_t CloseTray(uint8_t drive) {
    DriveEntry* entry = TrayEntry(drive);
    if (!entry) return CDERR_NOT_CDROM;
    int32_t error = 0;
    if (!CheckedEntry(entry->drive, error)) return error;
    return IoctlRequest(entry, CMD_IOCTL_OUTPUT, CTL_CLOSE_TRAY, 1);
}

// Unlike ExitDiscAccess this also wipes Drive_Table, down to the drive indexes, and leaves the PSD
// reader's item table alone. InitDiscAccess must run before the drives can be used again.
void ResetCDROMState() {
    if (Transfer_Buffer) {
        GlobalUnlock(Transfer_Buffer);
        GlobalFree(Transfer_Buffer);
    }
    for (DriveEntry& e : Drive_Table) e = DriveEntry{0, 0, 0};
    Default_Drive = nullptr;
    Is_WinNT = 0;
    Transfer_Buffer = 0;
    Transfer_Header = Transfer_Area = nullptr;
    Transfer_Sectors = 0;
}
