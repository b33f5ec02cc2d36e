// The PSD reader.
#include "disc/psd.h"

#include <cstring>

#include "disc/catalog.h"

using namespace win;

PSDRecord PSD;
// The last list decoded. An unknown type or an end list changes only `type`, so the other fields
// then still describe the list before.
PSDRecord Last_PSD;
Item_Entry* Item_Table;
HGLOBAL Item_Table_Handle;
uint16_t Item_Table_Capacity;
AreaRecord Special_Areas[4];
uint8_t End_List_Next_Disc;

namespace {

constexpr LONG PLAY_LIST_HEADER = 14;
constexpr LONG SELECTION_LIST_HEADER = 20;

// Two bytes, high byte first: 0x01 0x20 gives 288.
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] * 256 + p[1]); }

AreaRecord Area(const uint8_t* p) { return AreaRecord{p[0], p[1], p[2], p[3]}; }

bool AreaValid(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return x1 <= x2 && y1 <= y2; }

}  // namespace

// Decodes the list at `offset` into `record`, with its entries in the shared Item_Table. Returns 0
// on failure. An end list returns 1 without touching `record`, so callers have to look at
// Last_PSD.type first.
int16_t GetItemInfo(PSDRecord* record, uint16_t offset) {
    uint8_t buffer[30];
    PSDRecord scratch;
    std::memset(&scratch, 0, sizeof scratch);

    if (!PSD_File) return 0;
    // Offsets count in units of the multiplier: with 8, offset 0x0010 is byte 128. The product is
    // made in 32 bits because it can pass 65535.
    const int32_t p_list = static_cast<int32_t>(static_cast<uint32_t>(offset) * Offset_Multiplier);
    if (mmioSeek(PSD_File, p_list, SEEK_SET) == -1) return 0;
    int32_t p = p_list;
    const LONG got = mmioRead(PSD_File, reinterpret_cast<char*>(buffer), sizeof buffer);
    if (got <= 0) return 0;

    uint8_t type = buffer[0];
    switch (type) {
        case PSD_PLAY_LIST:
            // A header cut short by the end of the file does not describe a list.
            if (got < PLAY_LIST_HEADER) return 0;
            scratch.type = PSD_PLAY_LIST;
            scratch.item_num = buffer[1];
            scratch.previous_offset = Word(buffer + 4);
            scratch.next_offset = Word(buffer + 6);
            scratch.return_offset = Word(buffer + 8);
            scratch.psd.pl.playing_time = Word(buffer + 10);
            scratch.psd.pl.play_item_wait_time = buffer[12];
            scratch.psd.pl.auto_pause_wait_time = buffer[13];
            p += PLAY_LIST_HEADER;
            break;
        // Read like a plain selection list and stored under that type; the local `type` keeps the
        // difference for ReadItemTable.
        case PSD_EXT_SELECTION_LIST:
            if (!PSD_Extended) {
                Last_PSD.type = 0;
                return 0;
            }
            [[fallthrough]];
        case PSD_SELECTION_LIST:
            if (got < SELECTION_LIST_HEADER) return 0;
            scratch.type = PSD_SELECTION_LIST;
            scratch.item_num = buffer[2];
            scratch.psd.sl.item_base = buffer[3];
            scratch.previous_offset = Word(buffer + 6);
            scratch.next_offset = Word(buffer + 8);
            scratch.return_offset = Word(buffer + 10);
            scratch.psd.sl.default_offset = Word(buffer + 12);
            scratch.psd.sl.time_out_offset = Word(buffer + 14);
            scratch.psd.sl.wait_time_for_time_out = buffer[16];
            // The low seven bits are the count and the top bit the timing: 0x83 gives 3 loops and
            // jump_timing 1.
            scratch.psd.sl.loop_count = buffer[17] & 0x7F;
            scratch.psd.sl.jump_timing = (buffer[17] & 0x80) ? 1 : 0;
            scratch.psd.sl.play_item_no = Word(buffer + 18);
            p += SELECTION_LIST_HEADER;
            break;
        case PSD_END_LIST:
            Last_PSD.type = PSD_END_LIST;
            // An end list may be the very last byte of the file; the byte after it then counts as
            // 0.
            End_List_Next_Disc = got >= 2 ? buffer[1] : 0;
            return 1;
        default:
            Last_PSD.type = 0;
            return 0;
    }

    // The entries follow the header directly. They are read before Last_PSD and `record` are set,
    // so a list cut short changes neither.
    if (!ReadItemTable(type, scratch.item_num, p)) return 0;
    Last_PSD = scratch;
    *record = scratch;
    return 1;
}

// Reads what follows a header: n two-byte items and, for selection lists, four special areas and n
// item areas of four bytes each. With n = 3 that is 6 + 16 + 12 = 34 bytes.
int16_t ReadItemTable(uint8_t type, uint16_t n, int32_t p) {
    uint8_t bytes[4];
    if (n == 0) return 1;
    Item_Entry* table = GrowItemTable(n);
    if (!table) return 0;
    if (mmioSeek(PSD_File, p, SEEK_SET) == -1) return 0;
    for (uint16_t j = 0; j < n; ++j) {
        // An item cut short by the end of the file is as good as none.
        if (mmioRead(PSD_File, reinterpret_cast<char*>(bytes), 2) != 2) return 0;
        table[j].item = Word(bytes);
        table[j].x1 = table[j].y1 = table[j].x2 = table[j].y2 = 0;
    }
    if (type != PSD_SELECTION_LIST && type != PSD_EXT_SELECTION_LIST) return 1;

    for (int k = 0; k < 4; ++k) {
        // An area cut short counts as not there, like one past the end of the file.
        if (mmioRead(PSD_File, reinterpret_cast<char*>(bytes), 4) != 4) return 1;
        Special_Areas[k] = Area(bytes);
    }
    for (uint16_t j = 0; j < n; ++j) {
        // Entries past the cut keep the zero area set above, which also passes the validity test
        // below.
        if (mmioRead(PSD_File, reinterpret_cast<char*>(bytes), 4) != 4) break;
        const AreaRecord a = Area(bytes);
        table[j].x1 = a.x1;
        table[j].y1 = a.y1;
        table[j].x2 = a.x2;
        table[j].y2 = a.y2;
    }
    // In a plain selection list one rectangle with its corners reversed discards them all, special
    // areas included. Areas of an extended list are kept as read.
    if (type == PSD_SELECTION_LIST) {
        bool valid = true;
        for (const AreaRecord& a : Special_Areas) valid = valid && AreaValid(a.x1, a.y1, a.x2, a.y2);
        for (uint16_t j = 0; j < n; ++j) valid = valid && AreaValid(table[j].x1, table[j].y1, table[j].x2, table[j].y2);
        if (!valid) {
            for (AreaRecord& a : Special_Areas) a = AreaRecord{0, 0, 0, 0};
            for (uint16_t j = 0; j < n; ++j) table[j].x1 = table[j].y1 = table[j].x2 = table[j].y2 = 0;
        }
    }
    return 1;
}

// Makes room for n entries and returns the table, or null. The table only grows and may move, so
// pointers from an earlier call must not be kept.
Item_Entry* GrowItemTable(uint16_t n) {
    if (Item_Table && n <= Item_Table_Capacity) return Item_Table;
    uint32_t capacity = Item_Table_Capacity;
    while (capacity <= n) capacity += ITEM_TABLE_STEP;
    const DWORD size = capacity * sizeof(Item_Entry);
    if (!Item_Table) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!h) return nullptr;
        auto* table = static_cast<Item_Entry*>(GlobalLock(h));
        if (!table) {
            GlobalFree(h);
            return nullptr;
        }
        Item_Table_Handle = h;
        Item_Table = table;
        Item_Table_Capacity = static_cast<uint16_t>(capacity);
        return Item_Table;
    }
    // The block is unlocked so that it can move while it grows.
    GlobalUnlock(Item_Table_Handle);
    HGLOBAL h = GlobalReAlloc(Item_Table_Handle, size, GMEM_MOVEABLE);
    if (!h) {
        // After a failed resize the old block is still valid, so it is locked again and the old
        // table and capacity stay in use.
        Item_Table = static_cast<Item_Entry*>(GlobalLock(Item_Table_Handle));
        return nullptr;
    }
    Item_Table_Handle = h;
    Item_Table = static_cast<Item_Entry*>(GlobalLock(h));
    if (Item_Table) Item_Table_Capacity = static_cast<uint16_t>(capacity);
    return Item_Table;
}

// The wider return type keeps -1, for no such entry, apart from the item value 0xFFFF.
int32_t GetItemNum(uint16_t i) {
    if (!PSD_File || i >= Last_PSD.item_num || !Item_Table || i >= Item_Table_Capacity) return -1;
    return static_cast<int32_t>(Item_Table[i].item);
}

// Frees the table and sets its capacity to 0, so the next GrowItemTable allocates afresh. PSD_File
// is not closed here.
void ResetPSDState() {
    End_List_Next_Disc = 0;
    if (Item_Table_Handle) {
        GlobalUnlock(Item_Table_Handle);
        GlobalFree(Item_Table_Handle);
    }
    Item_Table_Handle = 0;
    Item_Table = nullptr;
    Item_Table_Capacity = 0;
    std::memset(&PSD, 0, sizeof PSD);
    std::memset(&Last_PSD, 0, sizeof Last_PSD);
    std::memset(Special_Areas, 0, sizeof Special_Areas);
}
