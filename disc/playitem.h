// Play items: turns a play item number of a list into a file on the disc and a start sector.
#pragma once

#include <cstdint>

constexpr int16_t ITEM_NONE = 0;
constexpr int16_t ITEM_MPEG = 1;
constexpr int16_t ITEM_CDDA = 2;

struct PlayItemFileRecord {
    char path[256];
    int16_t kind;            // ITEM_NONE, ITEM_MPEG, ITEM_CDDA
    int32_t start_sector;    // an entry point's absolute sector; 0 = from the start of the file
    uint16_t track;          // the track of a track or entry point; 1 for a segment item
};

extern PlayItemFileRecord PlayItemFile;

int16_t GetPlayItemFile(PlayItemFileRecord* record, uint16_t n);
int16_t GetTrackFile(PlayItemFileRecord* record, uint16_t t);
int16_t GetEntryFile(PlayItemFileRecord* record, uint16_t e);

void ResetPlayItemState();
