// One disc in every form images come in (a bin per track, 2336-byte sectors, vcdimager's
// cdrdao toc, a bare .bin, Nero images of both footers): each reads as the same disc as its
// cue sheet and .bin, track for track and sector for sector, and the catalogue accepts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disc/disc.h"
#include "disc_test_util.h"
#include "platform/cdrom/sources.h"

namespace {

std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VORNET_FIXTURES");
    return std::string(dir ? dir : ".") + "/" + name;
}

// Both paths are relative to the fixture folder. The last field is the list type expected in
// Last_PSD once the catalogue has accepted the second form.
struct Form {
    const char* disc;   // the cue sheet form
    const char* image;  // the same disc in another form
    uint16_t first_type;
};
void PrintTo(const Form& f, std::ostream* os) { *os << f.image; }

class ImageForms : public disctest::DiscTest, public testing::WithParamInterface<Form> {};

TEST_P(ImageForms, ReadAsTheDiscOfTheCueSheet) {
    const plat::MountResult cue = plat::mount_source(Fixture(GetParam().disc));
    ASSERT_TRUE(cue) << cue.error;
    // Both images stay mounted at once in drives of their own, so the sectors can be compared in
    // pairs.
    const plat::MountResult form = plat::mount_source(Fixture(GetParam().image));
    ASSERT_TRUE(form) << form.error;
    plat::TrackRange a, b;
    ASSERT_EQ(plat::drive_track_range(cue.drive, a), plat::CdStatus::ok);
    ASSERT_EQ(plat::drive_track_range(form.drive, b), plat::CdStatus::ok);
    // The track loop uses one number for both drives, so differing ranges have to end the test
    // here.
    ASSERT_EQ(a.first, b.first);
    ASSERT_EQ(a.last, b.last);
    std::int32_t end = 0;
    for (int t = a.first; t <= a.last; ++t) {
        plat::TrackInfo x, y;
        ASSERT_EQ(plat::drive_track_info(cue.drive, t, x), plat::CdStatus::ok);
        ASSERT_EQ(plat::drive_track_info(form.drive, t, y), plat::CdStatus::ok);
        EXPECT_EQ(x.start_lsn, y.start_lsn) << "track " << t;
        EXPECT_EQ(x.length_sectors, y.length_sectors) << "track " << t;
        // The data bit alone is compared; forms that differ in another control bit, such as copy
        // permission, still pass.
        EXPECT_EQ(x.control & plat::kControlData, y.control & plat::kControlData) << "track " << t;
        // After the last track this holds the lead-out, the end of the sector loop below.
        end = x.start_lsn + x.length_sectors;
    }
    std::vector<std::int32_t> differing;
    for (std::int32_t lsn = 0; lsn < end; ++lsn) {
        std::uint8_t x[plat::kRawSectorBytes], y[plat::kRawSectorBytes];
        ASSERT_EQ(plat::drive_read_raw_sector(cue.drive, lsn, x), plat::CdStatus::ok) << lsn;
        ASSERT_EQ(plat::drive_read_raw_sector(form.drive, lsn, y), plat::CdStatus::ok) << lsn;
        // Keeps the first five differing sectors at most, but reads on to the lead-out, so a
        // sector that cannot be read is still found.
        if (std::memcmp(x, y, sizeof x) != 0 && differing.size() < 5) differing.push_back(lsn);
    }
    // front() is evaluated only when the list is not empty, because the message is built on
    // failure.
    EXPECT_TRUE(differing.empty()) << "first differing sector " << differing.front();
    ASSERT_EQ(InitDiscAccess(), 1);
    char album[17];
    // Asks for the drive by number: the cue sheet's disc is mounted too, and a search with 0xFF
    // could settle on that one.
    EXPECT_EQ(FindVCDDrive(static_cast<uint8_t>(form.drive), album), 1);
    EXPECT_EQ(Last_PSD.type, GetParam().first_type);
}

// Several rows share a cue sheet, so the other form is what tells them apart, both in the test's
// name and in PrintTo.
INSTANTIATE_TEST_SUITE_P(Discs, ImageForms,
                         testing::Values(Form{"demo.cue", "demo_tracks/demo.cue", 0x18},
                                         Form{"demo.cue", "demo_2336.cue", 0x18},
                                         Form{"demo.cue", "demo_toc/demo.toc", 0x18},
                                         Form{"demo.cue", "demo_bare/demo.bin", 0x18},
                                         Form{"demo.cue", "demo.nrg", 0x18}, Form{"demo.cue", "demo_v1.nrg", 0x18},
                                         // vcdimager's own 2336-byte and cdrdao sinks
                                         Form{"demo.cue", "demo_vcdimager/demo_2336.cue", 0x18},
                                         Form{"demo.cue", "demo_vcdimager/demo.toc", 0x18},
                                         // with a CD-DA track after the MPEG track
                                         Form{"cdda.cue", "cdda_tracks/cdda.cue", 0x10},
                                         Form{"cdda.cue", "cdda_bare/cdda.bin", 0x10},
                                         Form{"cdda.cue", "cdda.nrg", 0x10}),
                         [](const testing::TestParamInfo<Form>& i) {
                             std::string n = i.param.image;
                             // Slashes and dots are not allowed in test names:
                             // "demo_tracks/demo.cue" becomes "demo_tracks_demo_cue". The results
                             // must stay distinct, as googletest refuses duplicate names.
                             for (char& c : n)
                                 if (c == '/' || c == '.') c = '_';
                             return n;
                         });

}  // namespace

namespace {

// libcdio's own cue/bin driver, where it can read the form, sees the same tracks and sectors as
// our reader.
class LibcdioReference : public disctest::DiscTest,
                         public testing::WithParamInterface<std::pair<const char*, plat::LibcdioKind>> {};

TEST_P(LibcdioReference, ReadsTheSameSectors) {
    const plat::MountResult ours = plat::mount_source(Fixture(GetParam().first));
    ASSERT_TRUE(ours) << ours.error;
    std::string error;
    // Opened directly as a source and not mounted, so it has no drive number and is read through
    // its own methods, while our reader goes through the drive functions.
    auto theirs = plat::open_libcdio_source(Fixture(GetParam().first), GetParam().second, nullptr, error);
    ASSERT_TRUE(theirs) << error;
    plat::TrackRange a, b;
    ASSERT_EQ(plat::drive_track_range(ours.drive, a), plat::CdStatus::ok);
    ASSERT_EQ(theirs->track_range(b), plat::CdStatus::ok);
    // The first track is not compared; the loop takes it from our side and asks libcdio for the
    // same number.
    ASSERT_EQ(a.last, b.last);
    for (int t = a.first; t <= a.last; ++t) {
        plat::TrackInfo x, y;
        ASSERT_EQ(plat::drive_track_info(ours.drive, t, x), plat::CdStatus::ok);
        ASSERT_EQ(theirs->track_info(t, y), plat::CdStatus::ok);
        // Track lengths are not compared in this test, just the starts and the data bit.
        EXPECT_EQ(x.start_lsn, y.start_lsn) << "track " << t;
        EXPECT_EQ(x.control & plat::kControlData, y.control & plat::kControlData) << "track " << t;
    }
    int differing = 0;
    // The end comes from libcdio. If our disc were shorter, the read below would fail and name the
    // sector.
    for (std::int32_t lsn = 0; lsn < theirs->end_lsn(); ++lsn) {
        std::uint8_t x[plat::kRawSectorBytes], y[plat::kRawSectorBytes];
        ASSERT_EQ(plat::drive_read_raw_sector(ours.drive, lsn, x), plat::CdStatus::ok) << lsn;
        ASSERT_EQ(theirs->read_raw_sector(lsn, y), plat::CdStatus::ok) << lsn;
        // The comparison yields 0 or 1, so this counts differing sectors over the whole disc
        // instead of stopping at the first.
        differing += std::memcmp(x, y, sizeof x) != 0;
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Discs, LibcdioReference,
                         testing::Values(std::make_pair("demo.cue", plat::LibcdioKind::bincue),
                                         std::make_pair("cdda.cue", plat::LibcdioKind::bincue)),
                         [](const testing::TestParamInfo<std::pair<const char*, plat::LibcdioKind>>& i) {
                             // The name comes from the sheet alone, so listing one sheet with two
                             // driver kinds would give two tests the same name.
                             std::string n = i.param.first;
                             for (char& c : n)
                                 if (c == '/' || c == '.') c = '_';
                             return n;
                         });

}  // namespace
