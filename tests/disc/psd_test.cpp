// The PSD reader: list decoding, the item table and its areas, the growth of the table.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_test_util.h"

namespace {

using disctest::Append;
using disctest::DiscLayout;
using disctest::DiscTest;
using disctest::Info;
using disctest::PlayList;
using disctest::PSDFile;
using disctest::Selection;
using disctest::SelectionList;

// Fixture for reading lists out of a PSD file built in memory. Open mounts the disc as drive 4 and
// finds it, after which a test calls GetItemInfo with a list offset and looks at record_ and at
// the shared state: Last_PSD, Item_Table and Special_Areas.
class PSDReader : public DiscTest {
protected:
    // Mounts a disc with these PSD bytes (at offset 0 a play list unless given) and opens it.
    void Open(std::vector<std::uint8_t> psd, bool extended = false, std::uint8_t multiplier = 8) {
        // With extended set, the normal PSD holds just a one-item play list and the bytes under
        // test go to EXT/PSD_X.VCD, so a list found at another offset can have come from the
        // extended file only.
        DiscLayout d = disctest::VideoCD(extended ? PlayList({2}) : psd, Info(2, 64, multiplier));
        if (extended) {
            // Pads short data with zeros to 64 bytes; std::max keeps longer data from being cut.
            psd.resize(std::max<std::size_t>(psd.size(), 64), 0);
            d.files.emplace_back("EXT/PSD_X.VCD", psd);
        }
        MountAndInit(d, 4);
        char album[17];
        ASSERT_EQ(FindVCDDrive(4, album), 1);
        ASSERT_EQ(PSD_Extended, extended ? 1 : 0);
    }
    PSDRecord record_{};
};

TEST_F(PSDReader, PlayListFields) {
    Open(PSDFile({{0, PlayList({2, 100, 1000}, 0x0102, 0x0304, 0x0506, 0x0708, 61, 255)}}));
    // Fills the record with a pattern first, so a field the reader leaves unwritten shows up as
    // 0xEE instead of passing as zero.
    std::memset(&record_, 0xEE, sizeof record_);
    ASSERT_EQ(GetItemInfo(&record_, 0), 1);
    EXPECT_EQ(record_.type, 0x10);
    EXPECT_EQ(record_.item_num, 3);
    EXPECT_EQ(record_.previous_offset, 0x0102);
    EXPECT_EQ(record_.next_offset, 0x0304);
    EXPECT_EQ(record_.return_offset, 0x0506);
    EXPECT_EQ(record_.psd.pl.playing_time, 0x0708);
    EXPECT_EQ(record_.psd.pl.play_item_wait_time, 61);
    EXPECT_EQ(record_.psd.pl.auto_pause_wait_time, 255);
    // Compares every byte, padding and unused union members included, so the record and Last_PSD
    // must be whole copies of each other, not field-by-field ones.
    EXPECT_EQ(std::memcmp(&Last_PSD, &record_, sizeof record_), 0);
    EXPECT_EQ(GetItemNum(0), 2);
    EXPECT_EQ(GetItemNum(2), 1000);
    // Three items have the indexes 0 to 2; the first index past them gives -1.
    EXPECT_EQ(GetItemNum(3), -1);
    // A play list has no areas, so its table entries carry zero coordinates.
    EXPECT_EQ(Item_Table[1].x2, 0);
}

TEST_F(PSDReader, SelectionListFieldsAndLoopByte) {
    Selection s;
    s.base = 5;
    s.prev = 1;
    s.next = 2;
    s.ret = 3;
    s.def = 0xFFFE;
    s.timeout = 4;
    s.wait = 30;
    // The loop byte holds two values: 0x85 is 0x80 + 5, so the top bit comes out as jump_timing 1
    // and the low seven bits as loop_count 5.
    s.loop = 0x85;
    s.play_item = 1001;
    s.offsets = {10, 11};
    std::vector<std::uint8_t> list = SelectionList(s);
    // The first 16 bytes are the four special areas, four bytes each in the order x1, y1, x2, y2;
    // then come four bytes for each item. Special_Areas[3] is therefore 13 to 16, and
    // Item_Table[1] is 40, 41, 50, 51.
    Append(list, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 30, 31, 40, 41, 50, 51});
    Open(PSDFile({{0, PlayList({2})}, {2, list}}));
    ASSERT_EQ(GetItemInfo(&record_, 2), 1);
    EXPECT_EQ(record_.type, 0x18);
    EXPECT_EQ(record_.item_num, 2);
    EXPECT_EQ(record_.psd.sl.item_base, 5);
    EXPECT_EQ(record_.previous_offset, 1);
    EXPECT_EQ(record_.next_offset, 2);
    EXPECT_EQ(record_.return_offset, 3);
    EXPECT_EQ(record_.psd.sl.default_offset, 0xFFFE);
    EXPECT_EQ(record_.psd.sl.time_out_offset, 4);
    EXPECT_EQ(record_.psd.sl.wait_time_for_time_out, 30);
    EXPECT_EQ(record_.psd.sl.loop_count, 5);
    EXPECT_EQ(record_.psd.sl.jump_timing, 1);
    EXPECT_EQ(record_.psd.sl.play_item_no, 1001);
    EXPECT_EQ(GetItemNum(1), 11);
    EXPECT_EQ(Special_Areas[3].x1, 13);
    EXPECT_EQ(Special_Areas[3].y2, 16);
    EXPECT_EQ(Item_Table[1].x1, 40);
    EXPECT_EQ(Item_Table[1].y2, 51);
}

struct AreaCase {
    const char* name;
    std::vector<std::uint8_t> after_offsets;   // the bytes behind the offsets
    std::uint8_t type;
    bool extended;
    bool kept;                                 // areas as read (else all zero)
};
// googletest finds this by argument lookup and prints the case's name in its messages in place of
// a dump of the struct's bytes.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class Areas : public PSDReader, public testing::WithParamInterface<AreaCase> {};

// The list has one item, so after_offsets must supply 20 bytes: 16 for the special areas and 4 for
// the item. Failing the validity test clears all the areas but does not fail the list: GetItemInfo
// still returns 1.
TEST_P(Areas, ValidityTestOf0x18) {
    Selection s;
    s.type = GetParam().type;
    s.offsets = {0};
    std::vector<std::uint8_t> list = SelectionList(s);
    Append(list, GetParam().after_offsets);
    Open(PSDFile({{0, PlayList({2})}, {2, list}}), GetParam().extended);
    // Areas left by an earlier list must not show through.
    for (AreaRecord& a : Special_Areas) a = AreaRecord{9, 9, 9, 9};
    ASSERT_EQ(GetItemInfo(&record_, 2), 1);
    const std::uint8_t* b = GetParam().after_offsets.data();
    // Spot checks by byte index: area 1 takes bytes 4 to 7, so its y2 is b[7], and the item's area
    // starts at b[16].
    if (GetParam().kept) {
        EXPECT_EQ(Special_Areas[0].x1, b[0]);
        EXPECT_EQ(Special_Areas[1].y2, b[7]);
        EXPECT_EQ(Item_Table[0].x1, b[16]);
        EXPECT_EQ(Item_Table[0].y2, b[19]);
    } else {
        // The OR of the four coordinates is zero only when each of them is zero.
        for (const AreaRecord& a : Special_Areas) EXPECT_EQ(a.x1 | a.y1 | a.x2 | a.y2, 0);
        EXPECT_EQ(Item_Table[0].x1 | Item_Table[0].y1 | Item_Table[0].x2 | Item_Table[0].y2, 0);
    }
}

// Areas that must pass, among them an all-zero one and a single point (5, 5, 5, 5); the item's
// area runs from (20, 30) to (40, 50).
std::vector<std::uint8_t> Good() { return {0, 0, 10, 10, 1, 1, 2, 2, 0, 0, 0, 0, 5, 5, 5, 5, 20, 30, 40, 50}; }
// The same bytes with the item's x1 and x2 swapped: 40 to 20 runs backwards, and that one entry is
// enough to clear the special areas too.
std::vector<std::uint8_t> Backwards() { return {0, 0, 10, 10, 1, 1, 2, 2, 0, 0, 0, 0, 5, 5, 5, 5, 40, 30, 20, 50}; }

// NextListBytes stands for a selection list without areas that has another list right behind it:
// the bytes read as areas are really that list and must be dropped. The last case gives the
// backwards bytes to type 0x1A, which keeps them, so the validity test belongs to 0x18 alone.
INSTANTIATE_TEST_SUITE_P(
    Lists, Areas,
    testing::Values(AreaCase{"ValidAreasKept", Good(), 0x18, false, true},
                    AreaCase{"ZeroPadding", std::vector<std::uint8_t>(20, 0), 0x18, false, true},
                    AreaCase{"EntryAreaBackwardsClearsAll", Backwards(), 0x18, false, false},
                    AreaCase{"NextListBytesClearAll", PlayList({2, 3, 4}, 0x2000, 0x1000), 0x18, false, false},
                    AreaCase{"ExtendedKeepsWhatItReads", Backwards(), 0x1A, true, true}),
    [](const testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST_F(PSDReader, ExtendedListOnlyFromTheExtendedFile) {
    Selection s;
    s.type = 0x1A;
    s.offsets = {0};
    std::vector<std::uint8_t> list = SelectionList(s);
    Append(list, Good());
    Open(PSDFile({{0, PlayList({2})}, {2, list}}));
    // A good read first, so that Last_PSD.type is not zero before the refused one and the check
    // for 0 below proves that it was cleared.
    ASSERT_EQ(GetItemInfo(&record_, 0), 1);
    record_.type = 0x77;
    EXPECT_EQ(GetItemInfo(&record_, 2), 0);
    EXPECT_EQ(Last_PSD.type, 0);
    EXPECT_EQ(record_.type, 0x77) << "the record is not touched";
}

TEST_F(PSDReader, EndListAndUnknownTypes) {
    Open(PSDFile({{0, PlayList({2, 3})}, {3, {0x1F, 0, 0, 0}}, {4, {0x42, 1, 2, 3, 4, 5, 6, 7}}}));
    ASSERT_EQ(GetItemInfo(&record_, 0), 1);
    PSDRecord before = record_;
    // An end list counts as a success but changes only Last_PSD.type. The item count 2 and the
    // table stay from the play list, so GetItemNum goes on answering for that list.
    ASSERT_EQ(GetItemInfo(&record_, 3), 1);
    EXPECT_EQ(std::memcmp(&before, &record_, sizeof record_), 0) << "an end list leaves the record";
    EXPECT_EQ(Last_PSD.type, 0x1F);
    EXPECT_EQ(Last_PSD.item_num, 2);
    EXPECT_EQ(GetItemNum(1), 3) << "still the previous list's table";
    // An unknown type fails and sets Last_PSD.type to 0.
    EXPECT_EQ(GetItemInfo(&record_, 4), 0);
    EXPECT_EQ(Last_PSD.type, 0);
}

TEST_F(PSDReader, ZeroItemsKeepTheTable) {
    Selection s;
    s.offsets = {7, 8};
    std::vector<std::uint8_t> sel = SelectionList(s);
    Append(sel, Good());
    // Good() covers the special areas and the first item; these four bytes are the second item's
    // area.
    Append(sel, {1, 2, 3, 4});
    Open(PSDFile({{0, sel}, {8, PlayList({})}}));
    ASSERT_EQ(GetItemInfo(&record_, 0), 1);
    const AreaRecord areas = Special_Areas[1];
    ASSERT_EQ(GetItemInfo(&record_, 8), 1);
    EXPECT_EQ(record_.item_num, 0);
    // The answer is bounded by the current list's item count, not by what the table holds: entry 0
    // still contains 7, yet the result is -1.
    EXPECT_EQ(GetItemNum(0), -1);
    EXPECT_EQ(Item_Table[0].item, 7) << "the table keeps the selection list's entries";
    EXPECT_EQ(Special_Areas[1].x2, areas.x2);
}

TEST_F(PSDReader, ManyItemsLongListsAndTheEndOfTheFile) {
    std::vector<std::uint16_t> many(200);
    for (int i = 0; i < 200; ++i) many[i] = static_cast<std::uint16_t>(1000 + i);
    // A play list header is 14 bytes: the type, the item count in one byte, then the other fields.
    // The items follow as 16-bit numbers.
    std::vector<std::uint8_t> big{0x10, 200, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    for (std::uint16_t n : many) disctest::Put16(big, n);
    std::vector<std::uint8_t> psd = PSDFile({{0, PlayList({2})}, {2, big}});
    const std::size_t tail = psd.size();
    // A list of 255 items in the file's last bytes: only some of its items are there.
    std::vector<std::uint8_t> cut{0x10, 255, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x03, 0xE8, 0x03};
    // Rounds up to the next list offset, since a list can start only at a multiple of 8 bytes. A
    // tail of 430 gives 437 / 8 = 54, which is byte 432.
    const std::uint16_t cut_offset = static_cast<std::uint16_t>((tail + 7) / 8);
    psd.resize(cut_offset * 8, 0);
    Append(psd, cut);
    Open(psd);
    ASSERT_EQ(GetItemInfo(&record_, 2), 1);
    EXPECT_EQ(record_.item_num, 200);
    EXPECT_EQ(GetItemNum(199), 1199);
    // A table that is too small grows to (n / 20 + 1) * 20 entries, so 200 items give 11 * 20 =
    // 220.
    EXPECT_EQ(Item_Table_Capacity, 220);
    EXPECT_EQ(GetItemInfo(&record_, cut_offset), 0) << "an item cut short is a failure";
    // Unlike a refused type, a list cut short leaves Last_PSD as it was.
    EXPECT_EQ(Last_PSD.item_num, 200) << "the previous list still stands";
    // Offsets past the end, and 0xFFFF.
    EXPECT_EQ(GetItemInfo(&record_, static_cast<std::uint16_t>(cut_offset + 10)), 0);
    EXPECT_EQ(GetItemInfo(&record_, 0xFFFF), 0);
    // A header cut short.
    std::vector<std::uint8_t> short_header = PSDFile({{0, PlayList({2})}, {2, {0x18, 0, 1, 1, 0, 1}}});
    // The first disc has to go before Open can mount the second one as drive 4.
    plat::unmount_all();
    Open(short_header);
    EXPECT_EQ(GetItemInfo(&record_, 2), 0);
}

// 0x2000 * 8 is 65536, one more than 16 bits can hold. A product cut to 16 bits would be 0 and
// find the first list, with item 2 instead of 77.
TEST_F(PSDReader, OffsetTimesMultiplier) {
    std::vector<std::uint8_t> psd = PlayList({2});
    psd.resize(65536, 0);
    Append(psd, PlayList({77}));
    Open(psd, false, 8);
    ASSERT_EQ(GetItemInfo(&record_, 0x2000), 1);
    EXPECT_EQ(GetItemNum(0), 77);
}

TEST_F(PSDReader, NoPsdFileNoAnswer) {
    Open(PSDFile({{0, PlayList({2})}}));
    ResetVCDInfo();
    EXPECT_EQ(GetItemInfo(&record_, 0), 0);
    EXPECT_EQ(GetItemNum(0), -1);
}

// The steps run on one table, so each depends on the capacity left by the one before: 5 after 21
// keeps 40 entries. 255 is the largest count a list's one-byte field can give.
TEST(ItemTable, GrowsInStepsOfTwentyAndOnlyGrows) {
    ResetDiscState();
    const struct {
        uint16_t n;
        uint16_t capacity;
    } steps[] = {{1, 20}, {20, 20}, {21, 40}, {5, 40}, {40, 40}, {41, 60}, {255, 260}};
    for (const auto& s : steps) {
        ASSERT_NE(GrowItemTable(s.n), nullptr) << s.n;
        EXPECT_EQ(Item_Table_Capacity, s.capacity) << s.n;
        // Each entry takes 10 bytes, so the size of the memory block must follow the capacity.
        EXPECT_EQ(win::GlobalSize(Item_Table_Handle), s.capacity * 10u);
    }
    ResetDiscState();
    // On an empty table 20 items give 20 / 20 + 1 = 2 steps, hence 40. In the loop above the same
    // 20 fitted the 20 entries already there, and nothing grew.
    ASSERT_NE(GrowItemTable(20), nullptr);
    EXPECT_EQ(Item_Table_Capacity, 40);
    ExitDiscAccess();
    EXPECT_EQ(Item_Table, nullptr);
    EXPECT_EQ(Item_Table_Capacity, 0);
}

}  // namespace
