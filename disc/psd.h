// The PSD reader: decodes one list of the open PSD file at a time into a PSDRecord, with the
// item table (play item numbers or selection offsets, each with its area) and the four special
// areas of a selection list.
#pragma once

#include <cstdint>

#include "platform/win.h"

constexpr uint16_t PSD_PLAY_LIST = 0x10;
constexpr uint16_t PSD_SELECTION_LIST = 0x18;
constexpr uint16_t PSD_EXT_SELECTION_LIST = 0x1A;
constexpr uint16_t PSD_END_LIST = 0x1F;
constexpr uint16_t PSD_NO_LIST = 0xFFFF;

struct PSDRecord {
    uint16_t type;              // 0x10 play list, 0x18 selection list (also for 0x1A)
    uint16_t item_num;          // play items or selections
    uint16_t previous_offset;
    uint16_t next_offset;
    uint16_t return_offset;
    union {
        struct {
            uint16_t playing_time;          // 1/15 s, 0 = the whole item
            uint8_t play_item_wait_time;    // wait-time codes as on the disc
            uint8_t auto_pause_wait_time;
        } pl;
        struct {
            uint16_t play_item_no;
            uint16_t default_offset;
            uint16_t time_out_offset;
            uint8_t item_base;
            uint8_t wait_time_for_time_out;
            uint8_t loop_count;             // 0..127
            uint8_t jump_timing;            // 0 or 1
        } sl;
    } psd;
};

struct Item_Entry {
    uint16_t item;              // a play item number, or a selection's list offset
    int16_t x1, y1, x2, y2;     // 0..255, all zero when the list has no areas
};
static_assert(sizeof(Item_Entry) == 10);

struct AreaRecord {
    int16_t x1, y1, x2, y2;
};

constexpr uint16_t ITEM_TABLE_STEP = 20;

extern PSDRecord PSD;           // the list playback control works on
extern PSDRecord Last_PSD;      // the last list read
extern Item_Entry* Item_Table;  // locked for the program's life; null until the first list
extern win::HGLOBAL Item_Table_Handle;
extern uint16_t Item_Table_Capacity;  // entries
extern AreaRecord Special_Areas[4];   // previous, next, return, default
// The second byte of the last end list read: on a Super Video CD of a set, the number of the
// disc the film goes on with (0: none named).
extern uint8_t End_List_Next_Disc;

int16_t GetItemInfo(PSDRecord* record, uint16_t offset);
int32_t GetItemNum(uint16_t i);
int16_t ReadItemTable(uint8_t type, uint16_t n, int32_t p);
Item_Entry* GrowItemTable(uint16_t n);

void ResetPSDState();
