// CD-ROM drive access: which drive letters are CD-ROM drives, whether the disc in one may be a
// Video CD, eject and close tray. Requests are built as the device requests of the DOS CD-ROM
// extension were (a request header and a control block in one transfer buffer) and served by
// the platform's drive table.
#pragma once

#include <cstdint>

#include "platform/win.h"

// Results: 0 or positive is success; negative is an error code, -1 or 0xF7F0 in the high word.
constexpr int32_t CDROM_ERROR(uint16_t low) { return static_cast<int32_t>(0xF7F00000u | low); }
constexpr int32_t CDERR_NO_MEMORY = CDROM_ERROR(0x0001);
constexpr int32_t CDERR_BAD_DRIVE = CDROM_ERROR(0x0002);
constexpr int32_t CDERR_NOT_CDROM = CDROM_ERROR(0x0003);
constexpr int32_t CDERR_NOT_PMODE = CDROM_ERROR(0x1001);
constexpr int32_t CDERR_DEVICE = CDROM_ERROR(0x2000);  // plus the driver's error code

// Error codes of the device driver (low byte of the request status).
constexpr uint8_t DEVERR_UNKNOWN_UNIT = 0x01;
constexpr uint8_t DEVERR_NOT_READY = 0x02;
constexpr uint8_t DEVERR_UNKNOWN_COMMAND = 0x03;
constexpr uint8_t DEVERR_SECTOR_NOT_FOUND = 0x08;
constexpr uint8_t DEVERR_READ_FAULT = 0x0B;
constexpr uint8_t DEVERR_GENERAL_FAILURE = 0x0C;
constexpr uint8_t DEVERR_DISK_CHANGE = 0x0F;

constexpr uint8_t DEFAULT_CDROM_DRIVE = 0xFF;
constexpr uint16_t RAW_SECTOR_SIZE = 2352;

struct DriveEntry {
    int16_t is_cdrom;
    uint8_t drive;     // its own index, 0 = A
    uint8_t subunit;   // its place among the CD-ROM drives
};

extern DriveEntry Drive_Table[26];
extern DriveEntry* Default_Drive;     // the first CD-ROM drive letter; null until a scan found one
extern int16_t Is_WinNT;              // the raw sector test is skipped for every drive
// The transfer buffer: the request header at 0, the transfer area at 64 (k raw sectors).
extern win::HGLOBAL Transfer_Buffer;
extern uint8_t* Transfer_Header;
extern uint8_t* Transfer_Area;
extern uint16_t Transfer_Sectors;     // k; not 0 once the layer is initialised

int InitDiscAccess();
void ExitDiscAccess();
int32_t IsCDROMDrive(uint8_t drive);
int16_t IsVCDDrive(uint8_t drive);
int32_t EjectDisc(uint8_t drive);
int32_t CloseTray(uint8_t drive);

// Internal to the layer, open for its tests.
int32_t InitDiscAccessSectors(uint16_t k);
int32_t ScanCDROMDrives();
int16_t IsWinNT();
int32_t CheckVCDDisc(uint8_t drive);
int32_t ReadRawSector(uint8_t drive, int32_t sector, uint8_t* buffer);
int32_t ReadLong(uint8_t drive, int32_t sector, uint16_t count, uint8_t* buffer);
int32_t GetAudioDiskInfo(uint8_t drive);
int32_t GetAudioTrackInfo(uint8_t drive, uint8_t track);
int32_t SendDeviceRequest(DriveEntry* entry);

void ResetCDROMState();
