// The disc's place in a set of discs (a film on two or three discs): its volume count and
// number and the flags that say where the next disc starts, read when a disc is opened, and
// the images of the other discs of the set that lie beside the disc's image.
#pragma once

#include <cstddef>
#include <cstdint>

// Status flags of INFO.VCD / INFO.SVD that concern the next disc of the set.
constexpr uint8_t VOLUME_NEXT_USES_LID2 = 0x20;    // start at list id 2, not the first list
constexpr uint8_t VOLUME_NEXT_USES_TRACK3 = 0x40;  // start at track 3 (its second sequence)

extern int16_t Volume_Count;    // discs in the set; 0 or 1: a disc alone
extern int16_t Volume_Number;   // this disc's number in the set
extern uint8_t Volume_Flags;    // the INFO status flags of this disc
extern char Volume_Album[17];   // the album id as the INFO file has it, blanks at the end removed
extern char Volume_Image[256];  // the image the disc is read from; "" for a real drive
extern int16_t Volume_Drive;    // the drive it is in, 0..25; -1 for none

// Reads the set fields of the disc just opened: that of VCD_Drive, else the first drive in
// search order with a Video CD's INFO file (a whole disc).
void ReadDiscVolume();
// 1 when the disc is one of a set of several discs.
int16_t DiscInSet();
// The image of disc `volume` of the set, found beside the current image: 1 and its path, else 0.
// Candidates left out (a second image of one disc, a damaged one, ...) are traced, a line each.
int16_t FindSetVolume(int16_t volume, char* path, std::size_t capacity);
// The set fields of the disc in `drive` as they stand, without taking them for the current
// disc: 1 when a Video CD's or a Super Video CD's INFO file was read.
int16_t ReadVolumeLabel(uint8_t drive, int16_t* count, int16_t* number, char* album17);
// Opens the tray of the drive the disc is in (an image has none to open).
void EjectVolumeDrive();
// Makes `drive` the first one the searches for a disc look at (the disc just asked for is there).
void PreferDrive(uint8_t drive);
// The offset of list id `list_id` in the list table of the disc in VCD_Drive; -1 when none.
int32_t ListOffsetOfId(uint16_t list_id);

void ResetVolumeState();
