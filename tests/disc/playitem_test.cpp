// Play items: item numbers to files and start sectors.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_test_util.h"

namespace {

using disctest::DiscLayout;
using disctest::DiscTest;

// One item number and what the lookup must leave behind. For a number that leads nowhere, every
// field is zero and the path is empty.
struct ItemCase {
    uint16_t n;
    int16_t found;
    int16_t kind;
    uint16_t track;
    int32_t start;
    const char* path;
};

class PlayItems : public DiscTest {
protected:
    // Drive 4 is E:, as in the expected paths. The entry bytes are a track and a BCD time each,
    // and the third names track 9, which has no file.
    void OpenDisc(bool with_music) {
        DiscLayout d = disctest::VideoCD(disctest::PlayList({2}), disctest::Info(),
                                         disctest::Entries({0x02, 0x00, 0x04, 0x10, 0x03, 0x00, 0x10, 0x00, 0x09, 0, 0, 0}, 3));
        d.files.emplace_back("MPEGAV/AVSEQ01.DAT", std::vector<std::uint8_t>(2324, 1), true);
        d.files.emplace_back("MPEGAV/AVSEQ02.DAT", std::vector<std::uint8_t>(2324, 1), true);
        if (with_music) d.files.emplace_back("MPEGAV/MUSIC01.DAT", std::vector<std::uint8_t>(2324, 1), true);
        d.files.emplace_back("CDDA/AUDIO04.DAT", std::vector<std::uint8_t>(2048, 0));
        d.files.emplace_back("SEGMENT/ITEM0001.DAT", std::vector<std::uint8_t>(2324, 1), true);
        d.files.emplace_back("SEGMENT/ITEM1980.DAT", std::vector<std::uint8_t>(2324, 1), true);
        MountAndInit(d, 4);
        // Sixteen characters of album name and the closing zero.
        char album[17];
        ASSERT_EQ(FindVCDDrive(0xFF, album), 1);
    }
};

TEST_F(PlayItems, NumbersToFiles) {
    OpenDisc(false);
    // Entry times include the disc's first two seconds: 00:04:10 is 310 sectors, less 150 gives
    // 160, and 00:10:00 gives 600. Entries start at item 100 and segments at 1000, so ITEM1980 is
    // item 1000 + 1979 = 2979.
    const ItemCase cases[] = {
        {0, 0, 0, 0, 0, ""},
        {1, 0, 0, 0, 0, ""},
        {2, 1, 1, 2, 0, "E:\\MPEGAV\\AVSEQ01.DAT"},
        {3, 1, 1, 3, 0, "E:\\MPEGAV\\AVSEQ02.DAT"},
        {4, 1, 2, 4, 0, "E:\\CDDA\\AUDIO04.DAT"},
        {5, 0, 0, 0, 0, ""},
        {99, 0, 0, 0, 0, ""},
        {100, 1, 1, 2, 160, "E:\\MPEGAV\\AVSEQ01.DAT"},
        {101, 1, 1, 3, 600, "E:\\MPEGAV\\AVSEQ02.DAT"},
        {102, 0, 0, 0, 0, ""},  // entry 3: track 9 has no file
        {103, 0, 0, 0, 0, ""},  // one past Entry_Count
        {599, 0, 0, 0, 0, ""},
        {600, 0, 0, 0, 0, ""},
        {999, 0, 0, 0, 0, ""},
        {1000, 1, 1, 1, 0, "E:\\SEGMENT\\ITEM0001.DAT"},
        {1001, 0, 0, 0, 0, ""},
        {2979, 1, 1, 1, 0, "E:\\SEGMENT\\ITEM1980.DAT"},
        {2980, 0, 0, 0, 0, ""},
        {65535, 0, 0, 0, 0, ""},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.n);
        // A nonzero fill shows that a failed lookup really clears the record and does not just
        // leave zeros from before.
        std::memset(&PlayItemFile, 0x55, sizeof PlayItemFile);
        EXPECT_EQ(GetPlayItemFile(&PlayItemFile, c.n), c.found);
        EXPECT_EQ(PlayItemFile.kind, c.kind);
        EXPECT_EQ(PlayItemFile.track, c.track);
        EXPECT_EQ(PlayItemFile.start_sector, c.start);
        EXPECT_STREQ(PlayItemFile.path, c.path);
    }
}

TEST_F(PlayItems, MusicBeforeAvseqAndNothingWithoutAPsdFile) {
    OpenDisc(true);
    ASSERT_EQ(GetPlayItemFile(&PlayItemFile, 2), 1);
    EXPECT_STREQ(PlayItemFile.path, "E:\\MPEGAV\\MUSIC01.DAT");
    ResetVCDInfo();
    // With the disc information reset, the lookup must return before touching the record, unlike
    // the failed lookups above, which clear it.
    PlayItemFileRecord before = PlayItemFile;
    EXPECT_EQ(GetPlayItemFile(&PlayItemFile, 3), 0);
    EXPECT_EQ(std::memcmp(&before, &PlayItemFile, sizeof before), 0) << "left as it was";
}

}  // namespace
