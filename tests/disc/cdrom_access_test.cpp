// CD-ROM drive access: the drive scan, the Video CD disc test, eject and close tray, the error
// codes.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_test_util.h"

namespace {

using disctest::DiscLayout;
using disctest::DiscTest;

DiscLayout Disc() { return disctest::VideoCD(disctest::PlayList({2})); }

// The expected value is that of CheckVCDDisc, which can also be a negative error code; for these
// discs it is 1 or 0.
struct DiscTestCase {
    const char* name;
    std::uint8_t control;
    std::uint8_t mode;
    bool lower_case;
    int32_t expected;
};
void PrintTo(const DiscTestCase& c, std::ostream* os) { *os << c.name; }

class CheckDisc : public DiscTest, public testing::WithParamInterface<DiscTestCase> {};

TEST_P(CheckDisc, FirstTrackAndSector16) {
    DiscLayout layout = Disc();
    layout.first_track_control = GetParam().control;
    layout.volume_mode = GetParam().mode;
    layout.lower_case_id = GetParam().lower_case;
    MountAndInit(layout, 4);
    EXPECT_EQ(CheckVCDDisc(4), GetParam().expected);
    // IsVCDDrive reduces the result to yes or no: a positive value gives 1, while 0 and the errors
    // give 0.
    EXPECT_EQ(IsVCDDrive(4), GetParam().expected > 0 ? 1 : 0);
}

// The control values fit one rule: with the copy bit 0x20 left aside, the upper four bits must be
// 0x40. So 0x60 passes, but 0x50 and 0xC0 carry a further bit and fail. The sector must also be
// mode 2, and the case of the letters in its id does not matter.
INSTANTIATE_TEST_SUITE_P(Discs, CheckDisc,
                         testing::Values(DiscTestCase{"Data", 0x40, 2, false, 1},
                                         DiscTestCase{"DataCopyPermitted", 0x60, 2, false, 1},
                                         DiscTestCase{"PreEmphasis", 0x50, 2, false, 0},
                                         DiscTestCase{"FourChannelData", 0xC0, 2, false, 0},
                                         DiscTestCase{"Audio", 0x00, 2, false, 0},
                                         DiscTestCase{"Mode1", 0x40, 1, false, 0},
                                         DiscTestCase{"LowerCaseId", 0x40, 2, true, 1}),
                         [](const testing::TestParamInfo<DiscTestCase>& i) { return std::string(i.param.name); });

TEST_F(DiscTest, ScanFlagsTheMountedDrivesAndTheFirstIsTheDefault) {
    ASSERT_EQ(disctest::Mount(Disc(), 4), 4);  // E
    ASSERT_EQ(disctest::Mount(Disc(), 5), 5);  // F
    ASSERT_EQ(InitDiscAccess(), 1);
    EXPECT_EQ(Transfer_Sectors, 1);
    ASSERT_NE(Default_Drive, nullptr);
    EXPECT_EQ(Default_Drive->drive, 4);
    EXPECT_EQ(IsCDROMDrive(4), 1);
    EXPECT_EQ(IsCDROMDrive(5), 1);
    // The second drive found has subunit 1, a number of its own that is separate from the drive
    // number 5.
    EXPECT_EQ(Drive_Table[5].subunit, 1);
    EXPECT_EQ(IsCDROMDrive(2), 0);
    // A number outside A to Z gives an error code, not 0, so the answer must be compared with 1
    // and not merely tested for being non-zero.
    EXPECT_EQ(IsCDROMDrive(26), CDERR_BAD_DRIVE);
    // The code has its top bit set and is negative as a signed 32-bit value; the cast lets it be
    // compared with the hexadecimal form.
    EXPECT_EQ(static_cast<uint32_t>(CDERR_BAD_DRIVE), 0xF7F00002u);
    EXPECT_EQ(GetAudioDiskInfo(2), CDERR_NOT_CDROM);
    EXPECT_EQ(GetAudioDiskInfo(30), CDERR_BAD_DRIVE);
    ASSERT_EQ(GetAudioDiskInfo(4), 0);
    EXPECT_EQ(Transfer_Area[1], 1);
    EXPECT_EQ(Transfer_Area[2], 1);
}

TEST_F(DiscTest, EjectAndCloseTrayGoToTheDefaultDrive) {
    ASSERT_EQ(disctest::Mount(Disc(), 4), 4);
    ASSERT_EQ(disctest::Mount(Disc(), 5), 5);
    ASSERT_EQ(InitDiscAccess(), 1);
    plat::TrackRange range;
    // 0xFF, a letter without a CD-ROM drive and a number past Z all fall back to the default
    // drive, E. Each round closes the tray again, so the next one starts with the disc in.
    for (uint8_t drive : {uint8_t{0xFF}, uint8_t{2}, uint8_t{27}}) {
        SCOPED_TRACE(int(drive));
        EXPECT_EQ(EjectDisc(drive), 0);
        EXPECT_EQ(plat::drive_track_range(4, range), plat::CdStatus::no_disc);
        EXPECT_EQ(plat::drive_track_range(5, range), plat::CdStatus::ok);
        EXPECT_EQ(IsVCDDrive(4), 0) << "an empty drive holds no Video CD";
        // The two functions differ on an empty drive: this one passes on the device error, which
        // IsVCDDrive turns into 0.
        EXPECT_EQ(CheckVCDDisc(4), CDERR_DEVICE + DEVERR_NOT_READY);
        EXPECT_EQ(CloseTray(drive), 0);
        EXPECT_EQ(plat::drive_track_range(4, range), plat::CdStatus::ok);
    }
    // A number that is a CD-ROM drive is used as it stands, and the default drive keeps its disc.
    EXPECT_EQ(EjectDisc(5), 0);
    EXPECT_EQ(plat::drive_track_range(5, range), plat::CdStatus::no_disc);
    EXPECT_EQ(plat::drive_track_range(4, range), plat::CdStatus::ok);
    EXPECT_EQ(CloseTray(5), 0);
    EXPECT_EQ(IsVCDDrive(5), 1);
}

TEST_F(DiscTest, WithoutDrivesTheTrayOperationsHaveNoDefault) {
    // Finding no drive is not a failure of the start-up, so callers must check Default_Drive for
    // null.
    ASSERT_EQ(InitDiscAccess(), 1);
    EXPECT_EQ(Default_Drive, nullptr);
    EXPECT_EQ(EjectDisc(0xFF), CDERR_NOT_CDROM);
    EXPECT_EQ(CloseTray(3), CDERR_NOT_CDROM);
    for (uint8_t d = 0; d < 26; ++d) EXPECT_EQ(IsVCDDrive(d), 0);
}

TEST_F(DiscTest, RawTestSkippedForIsoImagesAndUnderWindowsNT) {
    DiscLayout iso = Disc();
    iso.raw = false;
    iso.first_track_control = 0x00;  // not even a data track: nothing is read
    ASSERT_EQ(disctest::Mount(iso, 3), 3);
    DiscLayout mode1 = Disc();
    mode1.volume_mode = 1;
    ASSERT_EQ(disctest::Mount(mode1, 4), 4);
    ASSERT_EQ(InitDiscAccess(), 1);
    EXPECT_EQ(IsVCDDrive(3), 1);
    EXPECT_EQ(IsVCDDrive(4), 0);
    // Set after the same mode 1 disc has been refused, so the changed answer can come from this
    // flag alone.
    Is_WinNT = 1;
    EXPECT_EQ(IsVCDDrive(4), 1);
    EXPECT_EQ(IsVCDDrive(5), 0) << "still only CD-ROM drives";
}

TEST_F(DiscTest, ReadRawSectorGivesTheModeOrTheError) {
    MountAndInit(Disc(), 3);
    uint8_t sector[RAW_SECTOR_SIZE];
    EXPECT_EQ(ReadRawSector(3, 16, sector), 2);
    // A raw mode 2 sector starts with 12 sync bytes, a 4-byte header and an 8-byte subheader. The
    // volume descriptor follows at 24 with its type byte, which puts "CD001" at 25.
    EXPECT_EQ(std::memcmp(sector + 25, "CD001", 5), 0);
    EXPECT_EQ(ReadRawSector(3, 1000000, sector), CDERR_DEVICE + DEVERR_SECTOR_NOT_FOUND);
    // The buffer was set up for Transfer_Sectors sectors, which is 1, so a request for two is
    // refused.
    EXPECT_EQ(ReadLong(3, 16, 2, sector), CDERR_DEVICE + DEVERR_GENERAL_FAILURE) << "more than k sectors";
    ExitDiscAccess();
    EXPECT_EQ(Transfer_Sectors, 0);
    EXPECT_EQ(Transfer_Buffer, 0);
}

}  // namespace

namespace {

using disctest::DiscTest;

// The disc is still mounted at D, so the failures come from the closed access and not from a
// missing drive. They return -1, which differs from the CDERR codes given while access is open.
TEST_F(DiscTest, RequestsAfterExitFailInsteadOfTouchingTheFreedBuffer) {
    MountAndInit(disctest::VideoCD(disctest::PlayList({2})), 3);
    ExitDiscAccess();
    EXPECT_EQ(IsVCDDrive(3), 0);
    EXPECT_EQ(GetAudioDiskInfo(3), -1);
    uint8_t sector[RAW_SECTOR_SIZE];
    EXPECT_EQ(ReadLong(3, 16, 1, sector), -1);
    EXPECT_EQ(EjectDisc(0xFF), -1);
}

}  // namespace
