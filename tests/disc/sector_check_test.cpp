// The sector arithmetic held against vcdimager, which writes every sector's EDC and P/Q parity:
// on each sector of its images ours must agree byte for byte, and a spoilt sector must be told
// and, where the parity can, put back as vcdimager wrote it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sectorcheck.h"
#include "platform/sectorcheck/ecc.h"
#include "platform/sectorcheck/edc.h"
#include "platform/sectorcheck/edc_kernels.h"
#include "platform/sectorcheck/sector_check.h"

namespace sc = plat::sectorcheck;
using Raw = std::span<std::uint8_t, plat::kRawSectorBytes>;
using ConstRaw = std::span<const std::uint8_t, plat::kRawSectorBytes>;

namespace {

// Loads an image from the directory in VORNET_FIXTURES, or from the current one if that is unset.
// A file that cannot be opened gives an empty vector and no error, so each caller must assert the
// size before it takes a sector out.
std::vector<std::uint8_t> ReadFixture(const char* name) {
    const char* dir = std::getenv("VORNET_FIXTURES");
    std::ifstream f(std::string(dir ? dir : ".") + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// An owned copy of one raw sector. Assignment copies the bytes, so a test can spoil one copy and
// compare it with another; raw() and view() only point into the object and must not outlive it.
struct Sector {
    std::uint8_t bytes[plat::kRawSectorBytes];
    Raw raw() { return Raw(bytes, plat::kRawSectorBytes); }
    ConstRaw view() const { return ConstRaw(bytes, plat::kRawSectorBytes); }
};

// Copies a sector out by its index in the image, which is its LSN here. There is no bounds check:
// callers compare the image's size with the highest LSN they use.
Sector At(const std::vector<std::uint8_t>& image, std::int32_t lsn) {
    Sector s;
    std::memcpy(s.bytes, image.data() + static_cast<std::size_t>(lsn) * plat::kRawSectorBytes, plat::kRawSectorBytes);
    return s;
}

}  // namespace

TEST(SectorCheck, AgreesWithVcdimagerOnEverySector) {
    for (const char* name : {"check.bin", "demo.bin", "svcd.bin"}) {
        const std::vector<std::uint8_t> image = ReadFixture(name);
        ASSERT_GT(image.size(), 100 * plat::kRawSectorBytes) << name;
        int form1 = 0, form2_with_edc = 0;
        // The division drops an incomplete sector at the end of the file.
        for (std::int32_t lsn = 0; lsn < static_cast<std::int32_t>(image.size() / plat::kRawSectorBytes); ++lsn) {
            Sector s = At(image, lsn);
            const sc::SectorVerdict v = sc::check_data_sector(s.view(), lsn, true);
            ASSERT_TRUE(v.ok()) << name << " sector " << lsn << ": " << v.faults;
            if (v.kind == sc::SectorKind::form1) {
                // Our parity, written afresh, is vcdimager's.
                Sector ours = s;
                // The EDC of a Form 1 sector covers 2056 bytes from offset 16, the 8 of the
                // subheader and 2048 of data, and is stored right behind them at 2072. It is
                // written before the parity because the parity covers it too.
                sc::store_edc(ours.bytes + 2072, sc::edc({ours.bytes + 16, 2056}));
                // Clears the whole parity area, 172 bytes of P and 104 of Q, up to the end at
                // 2352. A match afterwards can then only come from write_ecc, not from bytes left
                // over in the copy.
                std::memset(ours.bytes + 2076, 0, 276);
                sc::write_ecc(ours.raw(), true);
                ASSERT_EQ(std::memcmp(ours.bytes, s.bytes, plat::kRawSectorBytes), 0) << name << " sector " << lsn;
                ++form1;
            } else if (v.kind == sc::SectorKind::form2 && sc::stored_edc(s.bytes + 2348) != 0) {
                ++form2_with_edc;
            }
        }
        // Keeps the test from passing on an image where hardly any sector took the Form 1 branch.
        EXPECT_GT(form1, 100) << name;
        EXPECT_GT(form2_with_edc, 100) << name;  // vcdimager writes the optional EDC: it is checked
    }
}

TEST(SectorCheck, RepairsWhatTheParityCanAndNoMore) {
    const std::vector<std::uint8_t> image = ReadFixture("check.bin");
    ASSERT_GT(image.size(), 30 * plat::kRawSectorBytes);
    const std::int32_t lsn = 16;  // the primary volume descriptor, Form 1
    const Sector good = At(image, lsn);
    struct Case {
        const char* what;
        std::vector<std::size_t> offsets;
        bool correctable;
    } cases[] = {
        {"one byte of data", {24 + 5}, true},
        {"the EDC", {2073}, true},
        {"a P parity byte", {2100}, true},
        {"a Q parity byte", {2300}, true},
        {"a subheader copy", {20}, true},
        {"two bytes of one P codeword", {24, 24 + 86}, true},  // Q takes them one by one
        {"one byte in every row", [] {
             std::vector<std::size_t> v;
             // Offsets 52, 138 and so on up to 2030 are 86 apart and so share a column. All 24
             // errors fall into one P codeword, far more than it can correct, but each lies in a
             // different Q codeword, which sees a single error.
             for (std::size_t k = 0; k < 24; ++k) v.push_back(12 + 86 * k + 40);
             return v;
         }(),
         true},
        {"a burst of 300 bytes", [] {
             std::vector<std::size_t> v;
             // Bytes 100 to 399 cover about three and a half rows of 86, so each P codeword
             // touched holds three or four errors. Its two parity bytes can correct only one error
             // at an unknown place.
             for (std::size_t i = 0; i < 300; ++i) v.push_back(100 + i);
             return v;
         }(),
         false},
    };
    for (const Case& c : cases) {
        Sector s = good;
        // XOR with a nonzero mask changes a byte whatever its value, so each listed offset is sure
        // to be spoilt.
        for (std::size_t o : c.offsets) s.bytes[o] ^= 0xA5;
        const sc::SectorVerdict v = sc::check_data_sector(s.view(), lsn, true);
        EXPECT_FALSE(v.ok()) << c.what;
        EXPECT_EQ(v.correctable, c.correctable) << c.what;
        // Kept because a repair that fails must not leave a half-corrected sector behind.
        const Sector before = s;
        // The repair has to succeed exactly where the verdict said it could.
        EXPECT_EQ(sc::repair_sector(s.raw(), lsn), c.correctable) << c.what;
        if (c.correctable) EXPECT_EQ(std::memcmp(s.bytes, good.bytes, plat::kRawSectorBytes), 0) << c.what;
        else EXPECT_EQ(std::memcmp(s.bytes, before.bytes, plat::kRawSectorBytes), 0) << c.what << ": left as it was";
    }
}

TEST(SectorCheck, TellsEachFault) {
    const std::vector<std::uint8_t> image = ReadFixture("check.bin");
    ASSERT_GT(image.size(), 700 * plat::kRawSectorBytes);
    const std::int32_t form1 = 16, form2 = 600;
    struct Case {
        const char* what;
        std::int32_t lsn;
        std::size_t offset;
        std::uint8_t value;
        std::uint32_t faults;
    } cases[] = {
        {"sync", form2, 3, 0xFE, sc::kBadSync},
        {"address", form2, 13, 0x59, sc::kBadAddress},
        {"mode", form2, 15, 0x07, sc::kBadMode},
        {"Form 2 data", form2, 30, 0x00, sc::kBadEdc},
        {"Form 2 EDC of zero", form2, 2348, 0x00, 0},
        {"Form 1 data", form1, 30, 0x00, sc::kBadEdc | sc::kBadEcc},
        {"Form 1 subheader copy", form1, 21, 0x44, sc::kBadSubheader | sc::kBadEdc | sc::kBadEcc},
    };
    for (const Case& c : cases) {
        Sector s = At(image, c.lsn);
        // The faults are compared as an exact mask, so a fault too many fails as well. Sync,
        // address and mode lie before byte 16, where the Form 2 EDC begins, and so raise one fault
        // each. Byte 21 of a Form 1 sector is in the second subheader copy, inside EDC and parity,
        // and raises three.
        s.bytes[c.offset] = c.value;
        if (c.offset == 2348) std::memset(s.bytes + 2348, 0, 4);  // "no EDC" takes all four bytes
        // If the image already held the value, nothing would be spoilt and the case would prove
        // nothing. The zero EDC case is exempt, since it expects no fault either way.
        ASSERT_TRUE(c.faults == 0 || At(image, c.lsn).bytes[c.offset] != c.value) << c.what << ": no change";
        EXPECT_EQ(sc::check_data_sector(s.view(), c.lsn, true).faults, c.faults) << c.what;
    }
    // A source that keeps only user data has nothing else to judge.
    Sector s = At(image, form2);
    // Breaks the sync pattern, which the check must overlook when its last argument is false.
    s.bytes[3] = 0;
    EXPECT_TRUE(sc::check_data_sector(s.view(), form2, false).ok());
}

namespace {

// A drive whose sectors in [bad_first, bad_end) fail to read, counting the tries there.
class FailingDrive final : public plat::DriveSource {
public:
    FailingDrive(std::unique_ptr<plat::DriveSource> inner, std::int32_t bad_first, std::int32_t bad_end)
        : inner_(std::move(inner)), bad_first_(bad_first), bad_end_(bad_end) {}
    std::string name() const override { return "failing drive"; }
    bool is_device() const override { return true; }
    plat::CdStatus track_range(plat::TrackRange& out) override { return inner_->track_range(out); }
    plat::CdStatus track_info(int track, plat::TrackInfo& out) override { return inner_->track_info(track, out); }
    std::int32_t end_lsn() override { return inner_->end_lsn(); }
    bool has_raw_sectors() const override { return true; }
    plat::CdStatus read_raw_sector(std::int32_t lsn, std::span<std::uint8_t, plat::kRawSectorBytes> out) override {
        // The bad range is half open, so 100 and 140 make sectors 100 to 139 fail, 40 in number.
        if (lsn >= bad_first_ && lsn < bad_end_) {
            ++*tries_on_bad;
            return plat::CdStatus::read_error;
        }
        return inner_->read_raw_sector(lsn, out);
    }
    // Shared, so that the test can still read the count after the drive itself has been moved into
    // the mount.
    std::shared_ptr<int> tries_on_bad = std::make_shared<int>(0);

private:
    std::unique_ptr<plat::DriveSource> inner_;
    std::int32_t bad_first_, bad_end_;
};

}  // namespace

TEST(SectorCheck, ADriveGoesOnPastABadRegionAndBoundsItsTries) {
    std::vector<std::uint8_t> image = ReadFixture("check.bin");
    ASSERT_GT(image.size(), 600 * plat::kRawSectorBytes);
    // Cutting the image to 600 sectors fixes the number the scan must report.
    image.resize(600 * plat::kRawSectorBytes);
    plat::unmount_all();
    plat::MemoryDisc disc;
    disc.sectors = image;
    auto drive = std::make_unique<FailingDrive>(plat::make_memory_source(std::move(disc)), 100, 140);
    // Taken before the move below, which leaves drive empty.
    const std::shared_ptr<int> tries = drive->tries_on_bad;
    const plat::MountResult mounted = plat::mount_drive_source(std::move(drive));
    ASSERT_TRUE(mounted);

    sc::ScanResult result;
    std::string error;
    // Unreadable sectors are a result of the scan, not a failure of it, so the status must still
    // be ok.
    ASSERT_EQ(sc::scan_disc(mounted.drive, {}, result, error), plat::CdStatus::ok) << error;
    EXPECT_TRUE(result.device);
    EXPECT_EQ(result.sectors, 600);
    ASSERT_EQ(result.damaged.size(), 40u);
    for (std::size_t i = 0; i < result.damaged.size(); ++i) {
        EXPECT_EQ(result.damaged[i].lsn, 100 + static_cast<std::int32_t>(i));
        EXPECT_EQ(result.damaged[i].faults, sc::kUnreadable);
    }
    // The run's one failed read, eight in a row, the steps across, one back from the far side.
    EXPECT_LE(*tries, 1 + 8 + 7 + 1);
    plat::unmount_all();
}

TEST(SectorCheck, FoldingAndTablesGiveOneEdc) {
    if (!sc::clmul_available()) GTEST_SKIP() << "no carry-less multiplication on this processor";
    std::vector<std::uint8_t> bytes(3000);
    std::uint32_t seed = 12345;
    // A fixed seed gives the same bytes on each run. The top byte is used because the low bits of
    // such a generator repeat after short periods.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    // Going through each length up to 3000 covers the different remainders that are left after
    // whole folding blocks.
    for (std::size_t n = sc::kClmulMinBytes; n <= bytes.size(); ++n)
        ASSERT_EQ(sc::edc_clmul(bytes.data(), n), sc::edc_tables(0, bytes.data(), n)) << n << " bytes";
}
