// The Video CD catalogue: finds the drive with a Video CD 2.0 disc, reads its INFO.VCD and
// ENTRIES.VCD, checks LOT.VCD and PSD.VCD, chooses PSD.VCD or the extended PSD_X.VCD and keeps
// that file open for the PSD reader.
#pragma once

#include <cstdint>

#include "platform/mmio.h"

struct EntryRecord {
    uint16_t track;
    int32_t start_sector;  // absolute sector number of the entry point
};

constexpr uint16_t MAX_ENTRIES = 1024;

extern char VCD_Drive;                  // letter of the accepted disc; 0 = none
extern char Album_ID[17];
extern uint16_t Offset_Multiplier;      // PSD offset unit in bytes
extern uint16_t Entry_Count;
extern EntryRecord Entry_Table[MAX_ENTRIES];
extern win::HMMIO PSD_File;             // the open PSD file; 0 = none
// Counts the PSD files opened: what was read about one disc's lists is not taken for another's.
extern uint32_t PSD_Generation;
extern int16_t PSD_Extended;            // PSD_File is \EXT\PSD_X.VCD
extern int16_t Disc_Is_SVCD;            // the catalogue is that of a Super Video CD (\SVCD\*.SVD)

// drive: 0..25, or 0xFF for every drive in letter order. album_out gets Album_ID (17 bytes).
int16_t FindVCDDrive(uint8_t drive, char* album_out);
int16_t ReadVCDFiles(char letter);
// The same tests on \SVCD\INFO.SVD, ENTRIES.SVD, LOT.SVD and PSD.SVD; sets Disc_Is_SVCD.
int16_t ReadSVCDFiles(char letter);
// ReadVCDFiles, else ReadSVCDFiles.
int16_t ReadDiscCatalog(char letter);
void ResetVCDInfo();

void ResetCatalogState();
