// The Video CD catalogue: ENTRIES.VCD, INFO.VCD, the choice of PSD file and the drive search.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_test_util.h"

namespace {

using disctest::DiscFile;
using disctest::DiscLayout;
using disctest::DiscTest;
using disctest::Entries;
using disctest::Info;
using disctest::PlayList;

// The same valid play list goes on nearly all the discs below, so that a refusal can be put down
// to the one file a test changes.
const std::vector<std::uint8_t> kPSD = PlayList({2}, 0xFFFF, 0xFFFF, 0xFFFF);

DiscLayout WithEntries(std::vector<std::uint8_t> entries) { return disctest::VideoCD(kPSD, Info(), std::move(entries)); }
DiscLayout WithInfo(std::vector<std::uint8_t> info) {
    return disctest::VideoCD(kPSD, std::move(info), Entries({0x02, 0x00, 0x02, 0x00}, 1));
}

class Catalog : public DiscTest {
protected:
    // Drive number 4 and the letter 'E' name the same drive, counting from A as 0; the two must be
    // changed together. The drive must be free, so a test that reads twice unmounts in between.
    int16_t Read(const DiscLayout& layout) {
        MountAndInit(layout, 4);
        return ReadVCDFiles('E');
    }
};

// The count is checked for refused files too, because a refusal can come before or after
// Entry_Count is stored.
struct EntriesCase {
    const char* name;
    std::vector<std::uint8_t> file;
    int16_t accepted;
    uint16_t count;  // Entry_Count afterwards
};
void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.name; }

// Writes count into the header but just present entries into the file, so the two can disagree.
// Entry i decodes back to sector i: for i = 511 the sector is 661, written as 8 seconds and 61
// frames (0x08, 0x61), and 8*75 + 61 - 150 = 511. The minute byte is fixed at 0, which holds while
// i stays below 4350, one minute less the 150 sectors.
std::vector<std::uint8_t> ManyEntries(uint16_t count, uint16_t present) {
    std::vector<std::uint8_t> bcd;
    for (uint16_t i = 0; i < present; ++i) {
        const uint16_t sector = static_cast<uint16_t>(150 + i);  // 00:02:00 + i frames
        bcd.insert(bcd.end(), {0x02, 0x00, static_cast<std::uint8_t>(((2 + sector / 75 - 2) / 10) << 4 | (2 + sector / 75 - 2) % 10),
                               static_cast<std::uint8_t>(((sector % 75) / 10) << 4 | (sector % 75) % 10)});
    }
    return Entries(bcd, count);
}

class EntriesFile : public Catalog, public testing::WithParamInterface<EntriesCase> {};

TEST_P(EntriesFile, CountAndHeaderRules) {
    EXPECT_EQ(Read(WithEntries(GetParam().file)), GetParam().accepted);
    EXPECT_EQ(Entry_Count, GetParam().count);
}

// The limit is 1024 entries, and a larger count is refused but still left in Entry_Count, as 1025
// and 65535 show. A wrong id, version or tag byte is caught earlier and leaves the count at 0. The
// last file stops after ten bytes, before the count field, and is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Counts, EntriesFile,
    testing::Values(EntriesCase{"Zero", Entries({}, 0), 1, 0},
                    EntriesCase{"Max1024", ManyEntries(1024, 1024), 1, 1024},
                    EntriesCase{"Over1025", ManyEntries(1025, 10), 0, 1025},
                    EntriesCase{"Count65535", Entries({0x02, 0, 0, 0}, 65535), 0, 65535},
                    EntriesCase{"Version1", Entries({0x02, 0, 2, 0}, 1, 1), 0, 0},
                    EntriesCase{"WrongId", [] { auto e = Entries({}, 0); e[7] = 'X'; return e; }(), 0, 0},
                    EntriesCase{"ProfileTag", [] { auto e = Entries({}, 0); e[9] = 1; return e; }(), 0, 0},
                    EntriesCase{"TooShortForTheCount", std::vector<std::uint8_t>{'E', 'N', 'T', 'R', 'Y', 'V', 'C', 'D', 2, 0}, 0, 0}),
    [](const testing::TestParamInfo<EntriesCase>& i) { return std::string(i.param.name); });

TEST_F(Catalog, EntriesDecodeFromBCD) {
    // 0x01 0x00 0x02 0x00: track 1, sector 0; 0x02 0x00 0x04 0x10: track 2, (4*75+10)-150 = 160;
    // nibbles that are no decimal digits are taken as they come: 0x1F = 1*10+15 = 25.
    std::vector<std::uint8_t> file = Entries({0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x04, 0x10, 0x1F, 0xA0, 0x00, 0xFF}, 4);
    // The header takes 12 bytes and an entry 4, so the file ends at byte 24 while its header still
    // promises four entries.
    file.resize(12 + 3 * 4);  // the fourth entry is not in the file
    ASSERT_EQ(Read(WithEntries(file)), 1);
    ASSERT_EQ(Entry_Count, 4);
    EXPECT_EQ(Entry_Table[0].track, 1);
    EXPECT_EQ(Entry_Table[0].start_sector, 0);
    EXPECT_EQ(Entry_Table[1].track, 2);
    EXPECT_EQ(Entry_Table[1].start_sector, 160);
    EXPECT_EQ(Entry_Table[2].track, 25);
    // The minute byte 0xA0 gives 10*10 + 0 = 100 and the frame byte 0xFF gives 15*10 + 15 = 165,
    // neither of them limited to a real time. The result is sector 450015.
    EXPECT_EQ(Entry_Table[2].start_sector, (100 * 60 + 0) * 75 + 165 - 150);
    // Within the count but past the end of the file: from the zeroed buffer.
    EXPECT_EQ(Entry_Table[3].track, 0);
    // Zero bytes decode to time 0, and taking off the 150 sectors gives -150, so start_sector has
    // to be signed.
    EXPECT_EQ(Entry_Table[3].start_sector, -150);
}

TEST_F(Catalog, EntriesPastThe512thComeFromTheFile) {
    // ManyEntries makes the start sector equal to the index, so an entry read from the wrong place
    // shows at once. Indexes 511 and 512 check both sides of the boundary, and 999 is the last
    // entry the file holds.
    ASSERT_EQ(Read(WithEntries(ManyEntries(1024, 1000))), 1);
    EXPECT_EQ(Entry_Table[511].start_sector, 511);
    EXPECT_EQ(Entry_Table[512].start_sector, 512);
    EXPECT_EQ(Entry_Table[999].start_sector, 999);
    EXPECT_EQ(Entry_Table[999].track, 2);
    EXPECT_EQ(Entry_Table[1000].track, 0);  // listed, not in the file
    EXPECT_EQ(Entry_Table[1023].start_sector, -150);
}

struct InfoCase {
    const char* name;
    std::vector<std::uint8_t> info;
    int16_t accepted;
};
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoFile : public Catalog, public testing::WithParamInterface<InfoCase> {};

TEST_P(InfoFile, Rules) { EXPECT_EQ(Read(WithInfo(GetParam().info)), GetParam().accepted); }

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> v, std::size_t n) {
    v.resize(n);
    return v;
}

// The PSD size in INFO.VCD must not be zero, but it is not held against the real length of the
// file: 0x7FFFFFFF passes. A multiplier of zero passes too. The shortest accepted file is 56
// bytes, with 55 as the case just below it.
INSTANTIATE_TEST_SUITE_P(
    Infos, InfoFile,
    testing::Values(InfoCase{"Good", Info(), 1}, InfoCase{"Version1", Info(1), 0},
                    InfoCase{"PsdSizeZero", Info(2, 0), 0},
                    InfoCase{"PsdSizeLargerThanTheFile", Info(2, 0x7FFFFFFF), 1},
                    InfoCase{"MultiplierZero", Info(2, 64, 0), 1},
                    InfoCase{"Bytes56", Cut(Info(), 56), 1}, InfoCase{"Bytes55", Cut(Info(), 55), 0},
                    InfoCase{"ProfileTag", [] { auto i = Info(); i[9] = 1; return i; }(), 0},
                    InfoCase{"Svcd", [] { auto i = Info(); std::memcpy(i.data(), "SUPERVCD", 8); return i; }(), 0}),
    [](const testing::TestParamInfo<InfoCase>& i) { return std::string(i.param.name); });

// The text up to the first zero byte is moved to the right end of 16 characters, and trailing
// spaces are then cut. "ABC" with 13 zeros becomes 13 spaces and "ABC"; "SEVENCH" padded with
// spaces fills all 16 already, so it stays at the left and loses its padding.
TEST_F(Catalog, AlbumIdIsRightAlignedThenTrimmed) {
    const struct {
        std::string on_disc;
        const char* album;
    } cases[] = {{std::string("ABC\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), "             ABC"},
                 {"SEVENCH         ", "SEVENCH"},
                 {"SIXTEEN_CHARS_16", "SIXTEEN_CHARS_16"},
                 {std::string(16, ' '), ""},
                 {std::string("\0BC", 3), ""}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> info = Info();
        // The lengths are given explicitly in the cases because these strings contain zero bytes.
        // The last one overwrites just three bytes of the field; its leading zero makes the rest
        // irrelevant.
        std::memcpy(info.data() + 10, c.on_disc.data(), c.on_disc.size());
        ASSERT_EQ(Read(WithInfo(info)), 1);
        EXPECT_STREQ(Album_ID, c.album);
        // Frees drive E for the next round, which mounts there again.
        plat::unmount_all();
    }
}

TEST_F(Catalog, MultiplierAndMissingFiles) {
    ASSERT_EQ(Read(WithInfo(Info(2, 64, 3))), 1);
    EXPECT_EQ(Offset_Multiplier, 3);
    for (const char* missing : {"VCD/LOT.VCD", "VCD/PSD.VCD", "VCD/INFO.VCD", "VCD/ENTRIES.VCD"}) {
        DiscLayout layout = disctest::VideoCD(kPSD);
        // If a path here matched no file, the disc would stay complete and the read would succeed,
        // so a misspelt name fails the test instead of passing unnoticed.
        std::erase_if(layout.files, [&](const DiscFile& f) { return f.path == missing; });
        plat::unmount_all();
        EXPECT_EQ(Read(layout), 0) << missing;
        EXPECT_EQ(PSD_File, 0);
    }
}

DiscLayout WithExtended(std::vector<std::uint8_t> psd, std::vector<std::uint8_t> psdx) {
    DiscLayout d = disctest::VideoCD(std::move(psd));
    d.files.emplace_back("EXT/PSD_X.VCD", std::move(psdx));
    return d;
}

TEST_F(Catalog, ChoiceOfPsdFile) {
    disctest::Selection ext;
    ext.type = 0x1A;
    ext.offsets = {2};
    std::vector<std::uint8_t> psdx = disctest::SelectionList(ext);
    // The list is followed by 20 bytes of value 10, from which its areas are read; the x1 of 10
    // checked below shows that they came from this file.
    psdx.resize(psdx.size() + 16 + 4, 10);

    // PSD_X larger: used, and its 0x1A list decodes.
    std::vector<std::uint8_t> psd = kPSD;
    // One byte shorter than PSD_X is enough for PSD_X to win. The next step pads to the equal
    // size, where it loses, so the comparison is strict.
    psd.resize(psdx.size() - 1, 0);
    ASSERT_EQ(Read(WithExtended(psd, psdx)), 1);
    EXPECT_EQ(PSD_Extended, 1);
    // A decoded 0x1A list is reported as type 0x18, so code that looks at Last_PSD must use
    // PSD_Extended to know which file it came from.
    EXPECT_EQ(Last_PSD.type, 0x18);
    EXPECT_EQ(Special_Areas[0].x1, 10);

    // Of the same size: ignored.
    psd.resize(psdx.size(), 0);
    plat::unmount_all();
    ASSERT_EQ(Read(WithExtended(psd, psdx)), 1);
    EXPECT_EQ(PSD_Extended, 0);
    EXPECT_EQ(Last_PSD.type, 0x10);

    // A PSD_X whose first list does not decode falls back to PSD.VCD.
    std::vector<std::uint8_t> broken(100, 0);
    plat::unmount_all();
    ASSERT_EQ(Read(WithExtended(kPSD, broken)), 1);
    EXPECT_EQ(PSD_Extended, 0);

    // A 0x1A list in PSD.VCD rejects the disc.
    plat::unmount_all();
    EXPECT_EQ(Read(disctest::VideoCD(psdx)), 0);
    // The refusal also clears the file handle and the decoded list, so nothing of the rejected
    // disc appears to be open.
    EXPECT_EQ(PSD_File, 0);
    EXPECT_EQ(Last_PSD.type, 0);
}

TEST_F(Catalog, FindVCDDriveTakesTheLowestLetterAndCopiesTheAlbum) {
    // The highest letter is mounted first, so taking the first disc mounted would give the wrong
    // answer. The search has to pass E, whose INFO.VCD has the wrong version, and F, whose first
    // track is audio, and then stop at G before it reaches H.
    ASSERT_EQ(disctest::Mount(disctest::VideoCD(kPSD, Info(2, 64, 8, "HIGHER")), 7), 7);  // H
    DiscLayout plain = disctest::VideoCD(kPSD);
    plain.first_track_control = 0x00;  // an audio CD at F
    ASSERT_EQ(disctest::Mount(plain, 5), 5);
    ASSERT_EQ(disctest::Mount(disctest::VideoCD(kPSD, Info(1)), 4), 4);  // a Video CD 1.1 at E
    ASSERT_EQ(disctest::Mount(disctest::VideoCD(kPSD, Info(2, 64, 8, "LOWER")), 6), 6);  // G
    ASSERT_EQ(InitDiscAccess(), 1);
    char album[17] = "untouched";
    // 0xFF asks for a search over the drives; other values name one drive by number.
    ASSERT_EQ(FindVCDDrive(0xFF, album), 1);
    EXPECT_EQ(VCD_Drive, 'G');
    // The right-aligned name is 11 spaces and 5 letters, which with the closing zero fills the 17
    // bytes of the buffer exactly.
    EXPECT_STREQ(album, "           LOWER");
    EXPECT_NE(PSD_File, 0);

    // A named drive: no search, and a failure leaves what it had read.
    EXPECT_EQ(FindVCDDrive(4, album), 0);
    EXPECT_EQ(VCD_Drive, 0);
    EXPECT_EQ(PSD_File, 0);
    EXPECT_EQ(Entry_Count, 1) << "ENTRIES.VCD was read before INFO.VCD failed";
    // Drive numbers run from 0 to 25, so 26 is the first one past Z.
    EXPECT_EQ(FindVCDDrive(26, album), 0);
    EXPECT_EQ(FindVCDDrive(7, album), 1);
    EXPECT_EQ(VCD_Drive, 'H');

    ResetVCDInfo();
    EXPECT_EQ(PSD_File, 0);
    EXPECT_EQ(VCD_Drive, 0);
    EXPECT_EQ(Album_ID[0], 0);
    EXPECT_EQ(Entry_Count, 0);
    // After a reset the old entries are still in memory, so Entry_Count has to be consulted before
    // Entry_Table is read.
    EXPECT_EQ(Entry_Table[0].track, 2) << "the table itself survives a reset";
}

TEST_F(Catalog, NoVideoCdAnywhere) {
    ASSERT_EQ(InitDiscAccess(), 1);
    char album[17];
    EXPECT_EQ(FindVCDDrive(0xFF, album), 0);
    EXPECT_EQ(VCD_Drive, 0);
    EXPECT_EQ(PSD_File, 0);
}

}  // namespace
