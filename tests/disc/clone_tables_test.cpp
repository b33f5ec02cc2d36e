// CloneCD tables and Alcohol descriptors written here by hand, field by field, with the disc
// each one describes worked out by hand beside it; the refusals of broken ones; the table of
// mounts that turns a folder into its drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/cdrom.h"
#include "platform/cdrom/mount_table.h"
#include "platform/cdrom/sector.h"

namespace {

// `count` sectors of `unit` bytes; the first 2352 of each carry sync, mode 2 and a tag
// (file_no x 100000 + index) at byte 24, so a sector read back says where it came from.
std::string Sectors(int file_no, int count, std::size_t unit) {
    // The zero fill does part of the work: the sync pattern needs byte 0 and byte 11 to stay zero
    // around the ten 0xFF bytes, and with a unit of 2448 the last 96 bytes of each sector stay
    // empty. The address bytes 12 to 14 are zero as well, so a stored sector is known by its tag
    // alone.
    std::string s(static_cast<std::size_t>(count) * unit, '\0');
    for (int i = 0; i < count; ++i) {
        char* p = s.data() + static_cast<std::size_t>(i) * unit;
        std::memset(p + 1, 0xFF, 10);
        p[15] = 2;
        // Sector 1 of file 2 gets 200001. The scheme keeps files apart as long as a file has fewer
        // than 100000 sectors.
        const std::uint32_t tag = static_cast<std::uint32_t>(file_no * 100000 + i);
        // Byte 24 is where user data starts in a Mode 2 sector: 12 bytes of sync, 4 of header, 8
        // of subheader. The tag is stored in the machine's own byte order, and ExpectThreeTracks
        // copies it back the same way.
        std::memcpy(p + 24, &tag, 4);
    }
    return s;
}

// An Alcohol descriptor, little-endian, at the offsets Alcohol writes them.
struct MdsTrack {
    // The high half of adr_ctl is the ADR and the low half the control bits: 0x14 marks a data
    // track, 0x10 an audio track.
    std::uint8_t mode, subchannel, adr_ctl, point;
    std::uint16_t sector_size;
    // The start is an LSN and goes into the 80-byte track block; pregap and length go into a
    // separate 8-byte extra block that the track block points to.
    std::uint32_t pregap, start, length;
    // The byte position in the .mdf of the track's first stored sector. Sectors of different sizes
    // may come before it, so it can't be had from the start: track 3 lies at 200 * 2352 + 100 *
    // 2448 = 715200.
    std::uint64_t offset;
};

// Writes the low `bytes` bytes of v, lowest first, whatever the machine's byte order, and
// lengthens the string with zeros when the field lies past its end. Mds relies on that growth to
// leave zero in the fields it does not set; Patched uses the same call to overwrite a field in
// place.
void Put(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    if (s.size() < at + static_cast<std::size_t>(bytes)) s.resize(at + static_cast<std::size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Lays the parts out one after another: header, one session block at 88, track blocks at 112,
// extra blocks, footer, file name. With three tracks there are six track blocks, so the extra
// blocks start at 112 + 480 = 592, the footer at 616, the name at 632, and the whole is 638 bytes.
// The refusal cases compute their patch positions from this layout, so moving a part means
// changing them too.
std::string Mds(const std::vector<MdsTrack>& tracks, std::uint8_t version = 1, std::uint16_t medium = 0) {
    const std::size_t session = 88, blocks = session + 24, extra = blocks + 80 * (3 + tracks.size()),
                      footer = extra + 8 * tracks.size(), name = footer + 16;
    // Exactly 16 characters, so the version bytes written next follow without a gap.
    std::string s = "MEDIA DESCRIPTOR";
    Put(s, 16, version, 1);
    // The second half of the version: 1 and 3 make 1.3, and the case that passes version 2 expects
    // "version 2.3" in the refusal.
    Put(s, 17, 3, 1);
    Put(s, 18, medium, 2);
    Put(s, 20, 1, 2);         // sessions
    Put(s, 80, session, 4);   // the session blocks
    // The session starts at the 150 sectors before LSN 0. As four bytes, -150 is 0xFFFFFF6A,
    // stored as 6A FF FF FF.
    Put(s, session + 0, static_cast<std::uint32_t>(-150), 4);
    Put(s, session + 8, 1, 2);  // session number
    Put(s, session + 10, 3 + tracks.size(), 1);  // every TOC entry
    Put(s, session + 11, 3, 1);                  // A0, A1, A2
    Put(s, session + 20, blocks, 4);
    // Only the point is set in these three blocks. A2 carries no lead-out address here, so the end
    // of the disc is told only by the last track's start and length: 450 + 50 = 500.
    for (std::size_t k = 0; k < 3; ++k) Put(s, blocks + 80 * k + 4, 0xA0 + k, 1);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const MdsTrack& t = tracks[k];
        // The three A0 to A2 blocks come first, so track 1's block is the fourth: 112 + 240 = 352
        // in the three-track descriptor.
        const std::size_t b = blocks + 80 * (3 + k);
        Put(s, b + 0, t.mode, 1);
        Put(s, b + 1, t.subchannel, 1);
        Put(s, b + 2, t.adr_ctl, 1);
        Put(s, b + 4, t.point, 1);
        Put(s, b + 12, extra + 8 * k, 4);
        Put(s, b + 16, t.sector_size, 2);
        Put(s, b + 36, t.start, 4);
        Put(s, b + 40, t.offset, 8);
        Put(s, b + 48, 1, 4);  // one data file
        // Every track points to the same footer, and so to the same data file; the offset above
        // tells the tracks apart within it.
        Put(s, b + 52, footer, 4);
        Put(s, extra + 8 * k, t.pregap, 4);
        Put(s, extra + 8 * k + 4, t.length, 4);
    }
    Put(s, footer, name, 4);  // then 12 bytes Alcohol leaves 0 (an 8-bit name)
    // Pads the footer to its full 16 bytes. Without it the name would begin right after the 4-byte
    // pointer, 12 bytes before the place that pointer gives.
    s.resize(name, '\0');
    // The explicit length 6 keeps the closing zero byte, which a plain C string would drop. The
    // star stands for the descriptor's own name: x.mds looks for x.mdf.
    return s + std::string("*.mdf\0", 6);
}

// Track 1: Mode 2 (Alcohol's 0xEC) from LSN 0, 200 sectors; track 2: Mode 2 (0xAB) with 96 bytes
// of subchannel data after each sector (2448 a sector), its pregap of 150 sectors not stored,
// starting at 350 = 200 + 150; track 3: audio (0xA9) right after it at 450. In the .mdf: 200
// sectors of 2352, 100 of 2448, 50 of 2352.
const std::vector<MdsTrack> kThreeTracks = {
    {0xEC, 0x00, 0x14, 1, 2352, 150, 0, 200, 0},
    {0xAB, 0x08, 0x14, 2, 2448, 150, 350, 100, 200 * 2352},
    {0xA9, 0x00, 0x10, 3, 2352, 0, 450, 50, 200 * 2352 + 100 * 2448},
};
// The order and sizes must agree with the offsets in kThreeTracks. The file numbers 1, 2 and 3
// make the tag's first digit the track it was stored for.
std::string ThreeTrackMdf() { return Sectors(1, 200, 2352) + Sectors(2, 100, 2448) + Sectors(3, 50, 2352); }

// The same disc as CloneCD keeps it: every sector in the .img, the table as CloneCD writes it
// (Entry sections in hex points, PLBA in sectors from LSN 0; A2 the lead-out at 00:08:50, LSN
// 500), CRLF lines.
const char kThreeTrackCcd[] =
    "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=6\r\nSessions=1\r\nDataTracksScrambled=0\r\nCDTextLength=0\r\n"
    "[Session 1]\r\nPreGapMode=2\r\nPreGapSubC=0\r\n"
    "[Entry 0]\r\nSession=1\r\nPoint=0xa0\r\nADR=0x01\r\nControl=0x04\r\nPMin=1\r\nPSec=32\r\nPFrame=0\r\nPLBA=6750\r\n"
    "[Entry 1]\r\nSession=1\r\nPoint=0xa1\r\nADR=0x01\r\nControl=0x00\r\nPMin=3\r\nPSec=0\r\nPFrame=0\r\nPLBA=13350\r\n"
    "[Entry 2]\r\nSession=1\r\nPoint=0xa2\r\nADR=0x01\r\nControl=0x00\r\nPMin=0\r\nPSec=8\r\nPFrame=50\r\nPLBA=500\r\n"
    "[Entry 3]\r\nSession=1\r\nPoint=0x01\r\nADR=0x01\r\nControl=0x04\r\nPMin=0\r\nPSec=2\r\nPFrame=0\r\nPLBA=0\r\n"
    "[Entry 4]\r\nSession=1\r\nPoint=0x02\r\nADR=0x01\r\nControl=0x04\r\nPMin=0\r\nPSec=6\r\nPFrame=50\r\nPLBA=350\r\n"
    "[Entry 5]\r\nSession=1\r\nPoint=0x03\r\nADR=0x01\r\nControl=0x00\r\nPMin=0\r\nPSec=8\r\nPFrame=0\r\n"  // no PLBA: 00:08:00 - 150 = 450
    "[TRACK 1]\r\nMODE=2\r\nINDEX 1=0\r\n[TRACK 2]\r\nMODE=2\r\nINDEX 0=200\r\nINDEX 1=350\r\n[TRACK 3]\r\nMODE=0\r\nINDEX 1=450\r\n";

// Gives each test an empty directory for its images and leaves no drive mounted after it. Mounts
// outlive a test's local variables, so the fixture has to undo them.
class CloneTables : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs running at the same time out of
        // each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("vornet-clone-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a directory behind under the same process id; stale
        // files there could satisfy a test for a missing one.
        std::filesystem::remove_all(dir_);
        // The name of a parameterised test contains a slash, so the path can be two levels deep
        // and both have to be made.
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // Needed even though some tests unmount themselves: a failed ASSERT leaves the test body
        // early, with its drive still mounted. It comes before the directory goes because the
        // drives are backed by files in it.
        plat::unmount_all();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& data) const {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a mount reads it. Binary mode keeps the bytes and the line ends as given.
        std::ofstream(Path(name), std::ios::binary) << data;
    }
    void Replace(const std::string& name, const std::string& from, const std::string& to) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_NE(text.find(from), std::string::npos);
        Write(name, text.replace(text.find(from), from.size(), to));
    }
    std::filesystem::path dir_;
};

struct ThreeTrackDisc {
    std::vector<plat::TrackInfo> tracks;
    std::map<std::int32_t, std::uint32_t> tags;
};

// Where each track lies, and which stored sector each probed LSN reads.
void ExpectThreeTracks(int drive, const std::map<std::int32_t, std::uint32_t>& probes) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    plat::TrackRange range;
    ASSERT_EQ(plat::drive_track_range(drive, range), plat::CdStatus::ok);
    ASSERT_EQ(range.first, 1);
    ASSERT_EQ(range.last, 3);
    // Track 1 is 350 long although 200 sectors are its own: the 150 sectors of track 2's pregap,
    // LSN 200 to 349, count towards the track before. Each length is the next start minus this
    // one, and the last ends at the lead-out, 500 - 450 = 50.
    const struct { std::int32_t start, length; bool data; } expected[] = {{0, 350, true}, {350, 100, true}, {450, 50, false}};
    for (int t = 1; t <= 3; ++t) {
        plat::TrackInfo info;
        ASSERT_EQ(plat::drive_track_info(drive, t, info), plat::CdStatus::ok);
        EXPECT_EQ(info.start_lsn, expected[t - 1].start) << "track " << t;
        EXPECT_EQ(info.length_sectors, expected[t - 1].length) << "track " << t;
        EXPECT_EQ((info.control & plat::kControlData) != 0, expected[t - 1].data) << "track " << t;
    }
    // The probes come from the caller because the two images store the same disc differently: LSN
    // 350 reads tag 100350 from the .img, but 200000 from the .mdf, where track 2 has a file
    // number of its own.
    for (const auto& [lsn, tag] : probes) {
        std::uint8_t raw[plat::kRawSectorBytes];
        ASSERT_EQ(plat::drive_read_raw_sector(drive, lsn, raw), plat::CdStatus::ok) << lsn;
        std::uint32_t got;
        std::memcpy(&got, raw + 24, 4);
        EXPECT_EQ(got, tag) << "LSN " << lsn;
    }
}

TEST_F(CloneTables, CloneCdTableByHand) {
    Write("disc.ccd", kThreeTrackCcd);
    // One run of 500 sectors under file number 1, pregap included, so LSN n must read tag 100000 +
    // n.
    Write("disc.img", Sectors(1, 500, 2352));
    // 96 bytes of subchannel data for each of the 500 sectors. The next test mounts without such a
    // file.
    Write("disc.sub", std::string(500 * 96, '\0'));
    for (const char* named : {"disc.ccd", "disc.img"}) {  // the .img opens through its table
        const plat::MountResult r = plat::mount_source(Path(named));
        ASSERT_TRUE(r) << r.error;
        // The probes sit on both sides of the start of track 2 and on the first and last sector of
        // the disc, where an error of one sector would show.
        ExpectThreeTracks(r.drive, {{0, 100000}, {200, 100200}, {349, 100349}, {350, 100350}, {449, 100449}, {499, 100499}});
        plat::unmount_all();
    }
}

TEST_F(CloneTables, CloneCdTableInAnotherHand) {
    // Lower-case keys, decimal points, blanks around "=", a byte order mark, comments, names in
    // other cases: the same disc.
    std::string text = kThreeTrackCcd;
    // Only the first match is replaced. If the table's text changes and a piece is no longer
    // found, replace gets npos and throws, so the test can't pass by quietly checking the
    // unchanged table.
    for (auto [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"Point=0x02", "point = 2"}, {"PLBA=350", "plba= 350"}, {"[Entry 0]", "; written by hand\r\n[Entry 0]"}})
        text.replace(text.find(from), from.size(), to);
    Write("DISC.CCD", "\xEF\xBB\xBF" + text);
    // Written in a different case from the table's name, so on a case-sensitive file system the
    // sector file is found only by a search that ignores case.
    Write("Disc.Img", Sectors(1, 500, 2352));
    const plat::MountResult r = plat::mount_source(Path("DISC.CCD"));
    ASSERT_TRUE(r) << r.error;
    ExpectThreeTracks(r.drive, {{350, 100350}});
}

TEST_F(CloneTables, AlcoholDescriptorByHand) {
    Write("disc.mds", Mds(kThreeTracks));
    Write("disc.mdf", ThreeTrackMdf());
    for (const char* named : {"disc.mds", "disc.mdf"}) {  // the .mdf opens through its descriptor
        const plat::MountResult r = plat::mount_source(Path(named));
        ASSERT_TRUE(r) << r.error;
        // Track 2's pregap (200..349) is not stored; its sectors follow with the subchannel
        // data skipped; track 3 follows them.
        ExpectThreeTracks(r.drive, {{0, 100000}, {199, 100199}, {350, 200000}, {351, 200001}, {449, 200099}, {450, 300000},
                                    {499, 300049}});
        // An empty Form 2 sector in the pregap, with its address and its EDC.
        std::uint8_t raw[plat::kRawSectorBytes];
        // LSN 200 is the first sector of the pregap that the .mdf does not hold, so what comes
        // back has to be made up by the drive. Its address is 200 + 150 = 350 frames, or 00:04:50.
        ASSERT_EQ(plat::drive_read_raw_sector(r.drive, 200, raw), plat::CdStatus::ok);
        EXPECT_TRUE(plat::sector::header_matches(raw, 200));
        EXPECT_EQ(raw[15], 2);
        // Byte 18 is the submode, the third byte of the subheader that starts at 16. Equality
        // means that no other submode bit may be set.
        EXPECT_EQ(raw[18], plat::kSubmodeForm2);
        // The sum covers the 8 subheader bytes and 2324 data bytes: 16 + 2332 = 2348, which is
        // where the stored EDC begins.
        const std::uint32_t edc = plat::sector::edc(std::span<const std::uint8_t>(raw + 16, 2332));
        std::uint32_t stored;
        std::memcpy(&stored, raw + 2348, 4);
        EXPECT_EQ(stored, edc);
        // The check above compares the drive with the same edc function and would miss an error
        // common to both; the fixed number catches it.
        EXPECT_EQ(edc, 0xBEB0133Fu) << "the EDC vcdimager writes in an empty Form 2 sector";
        plat::unmount_all();
    }
}

TEST_F(CloneTables, AlcoholDescriptorOfUserData) {
    // One Mode 1 track of 2048-byte sectors (Alcohol's 0xAA): each read back with the header
    // it was stored without.
    std::string iso(30 * 2048, '\0');
    // Marks the first byte of sector 5, at 10240 in the file; the other sectors are all zero, so
    // reading a wrong one shows.
    iso[5 * 2048] = 0x42;
    Write("d.mds", Mds({{0xAA, 0x00, 0x14, 1, 2048, 150, 0, 30, 0}}));
    Write("d.mdf", iso);
    const plat::MountResult r = plat::mount_source(Path("d.mds"));
    ASSERT_TRUE(r) << r.error;
    std::uint8_t raw[plat::kRawSectorBytes];
    ASSERT_EQ(plat::drive_read_raw_sector(r.drive, 5, raw), plat::CdStatus::ok);
    EXPECT_TRUE(plat::sector::header_matches(raw, 5));
    EXPECT_EQ(raw[15], 1);
    // In Mode 1 the user data follows the 16 bytes of sync and header directly, not at 24 as in
    // Mode 2, since there is no subheader.
    EXPECT_EQ(raw[16], 0x42);
}

// One broken image: `files` are written first, then `image` is mounted, and `reason` must appear
// somewhere in the error. `name` becomes the last part of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct Refusal {
    const char* name;
    const char* image;
    std::map<std::string, std::string> files;
    const char* reason;
};
// GoogleTest finds this by the type of its argument and prints the case's name in reports in place
// of the struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class CloneRefusals : public CloneTables, public testing::WithParamInterface<Refusal> {};

TEST_P(CloneRefusals, InOneLineNamingTheFile) {
    for (const auto& [name, data] : GetParam().files) Write(name, data);
    const plat::MountResult r = plat::mount_source(Path(GetParam().image));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.find(GetParam().reason), std::string::npos) << r.error;
    // rfind with position 0 can match only at the very start, so this tests for a prefix without
    // searching the rest of the line.
    EXPECT_EQ(r.error.rfind(Path(GetParam().image), 0), 0u) << "the line starts with the image's name: " << r.error;
    // Anything below 0x20 is a control character, line breaks among them, so this holds the error
    // to one line. Without the cast, UTF-8 bytes would be negative where char is signed, and would
    // fail.
    for (const char ch : r.error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << r.error;
}

std::string Ccd(const std::string& from, const std::string& to) {
    std::string text = kThreeTrackCcd;
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Takes the track by value, so kThreeTracks itself stays unchanged. The size comes before the mode
// here, the other way round from the struct's fields.
MdsTrack With(MdsTrack t, std::uint16_t sector_size, std::uint8_t mode) {
    t.sector_size = sector_size;
    t.mode = mode;
    return t;
}

// Damages one field of a finished descriptor. The positions used lie inside its 638 bytes, so the
// length stays the same: 88 + 24 + 3 * 80 + 52 = 404 is track 1's footer pointer, and 88 + 24 + 4
// * 80 + 12 = 444 is track 2's pointer to its extra block.
std::string Patched(std::string s, std::size_t at, std::uint64_t v, int bytes) {
    Put(s, at, v, bytes);
    return s;
}

// As long as the table's lead-out at 500, so that in the cases using it a short sector file can't
// be the reason for the refusal.
const std::string kImg = Sectors(1, 500, 2352);

// Each case breaks one thing and leaves the rest whole, so the expected reason is the one that
// must be met first. The cases with pointers outside the descriptor write no .mdf: the descriptor
// has to be refused before its data file is looked for. A block count of 255 would need 255 * 80 =
// 20400 bytes, far past the end. The two cases that open the .img or .mdf expect the error to name
// the table at fault as well as the opened file.
INSTANTIATE_TEST_SUITE_P(
    Broken, CloneRefusals,
    testing::Values(
        Refusal{"CcdWithoutItsSection", "x.ccd", {{"x.ccd", "[Disc]\nTocEntries=1\n"}, {"x.img", kImg}},
                "bad CloneCD table: no [CloneCD] section: this is not a CloneCD table"},
        Refusal{"CcdWithoutImg", "x.ccd", {{"x.ccd", kThreeTrackCcd}}, "its sector file x.img is missing"},
        Refusal{"CcdImgShorterThanTheTable", "x.ccd", {{"x.ccd", kThreeTrackCcd}, {"x.img", Sectors(1, 10, 2352)}},
                "its sector file x.img holds 10 sectors, the table 500"},
        Refusal{"CcdTwoSessions", "x.ccd", {{"x.ccd", Ccd("Sessions=1", "Sessions=2")}, {"x.img", kImg}},
                "the disc has 2 sessions (only one is supported)"},
        Refusal{"CcdScrambled", "x.ccd",
                {{"x.ccd", Ccd("DataTracksScrambled=0", "DataTracksScrambled=1")}, {"x.img", kImg}},
                "its data tracks are stored scrambled"},
        Refusal{"CcdTrackBeforeTheOneBefore", "x.ccd", {{"x.ccd", Ccd("PLBA=350", "PLBA=0")}, {"x.img", kImg}},
                "track 2 does not start after the track before it"},
        Refusal{"CcdTrackPastTheLeadOut", "x.ccd", {{"x.ccd", Ccd("PLBA=350", "PLBA=9000")}, {"x.img", kImg}},
                "track 2 starts outside the disc"},
        Refusal{"CcdNotANumber", "x.ccd", {{"x.ccd", Ccd("PLBA=350", "PLBA=3x0")}, {"x.img", kImg}},
                "line 55: \"PLBA=3x0\" is not a number"},
        Refusal{"CcdTrackMissing", "x.ccd", {{"x.ccd", Ccd("Point=0x02", "Point=0x04")}, {"x.img", kImg}},
                "the tracks are not numbered 1, 2, 3, ... (track 3 follows 1)"},
        Refusal{"CcdTrackTwice", "x.ccd", {{"x.ccd", Ccd("Point=0x02", "Point=0x01")}, {"x.img", kImg}},
                "track 1 is listed twice"},
        Refusal{"CcdEntryWithoutPoint", "x.ccd", {{"x.ccd", Ccd("Point=0x02\r\n", "")}, {"x.img", kImg}},
                "the entry of line 47 has no Point"},
        Refusal{"CcdUnclosedSection", "x.ccd", {{"x.ccd", Ccd("[Entry 4]", "[Entry 4")}, {"x.img", kImg}},
                "a section name without its closing ]"},
        Refusal{"ImgWhoseTableIsBad", "x.img", {{"x.ccd", "[Disc]\n"}, {"x.img", kImg}},
                "its CloneCD table x.ccd: bad CloneCD table"},
        Refusal{"MdsNotADescriptor", "x.mds", {{"x.mds", std::string(200, 'x')}},
                "bad Alcohol descriptor: it does not start with MEDIA DESCRIPTOR"},
        Refusal{"MdsVersion2", "x.mds", {{"x.mds", Mds(kThreeTracks, 2)}, {"x.mdf", ThreeTrackMdf()}},
                "version 2.3 of the form, which is not supported"},
        Refusal{"MdsOfADvd", "x.mds", {{"x.mds", Mds(kThreeTracks, 1, 0x10)}, {"x.mdf", ThreeTrackMdf()}},
                "the image of a DVD, not of a CD"},
        Refusal{"MdsSessionOutside", "x.mds", {{"x.mds", Patched(Mds(kThreeTracks), 80, 0x7FFFFFF0, 4)}},
                "its session block lies outside the file"},
        Refusal{"MdsTrackBlocksOutside", "x.mds", {{"x.mds", Patched(Mds(kThreeTracks), 88 + 10, 255, 1)}},
                "its track blocks lie outside the file"},
        Refusal{"MdsFooterOutside", "x.mds",
                {{"x.mds", Patched(Mds(kThreeTracks), 88 + 24 + 3 * 80 + 52, 0xFFFFFF00, 4)}},
                "track 1 names its data file outside the descriptor"},
        Refusal{"MdsExtraBlockOutside", "x.mds",
                {{"x.mds", Patched(Mds(kThreeTracks), 88 + 24 + 4 * 80 + 12, 0xFFFFFF00, 4)}},
                "track 2 has no length"},
        Refusal{"MdsWithoutMdf", "x.mds", {{"x.mds", Mds(kThreeTracks)}}, "the file \"x.mdf\" is missing"},
        Refusal{"MdsMdfShorterThanItsTracks", "x.mds", {{"x.mds", Mds(kThreeTracks)}, {"x.mdf", Sectors(1, 20, 2352)}},
                "\"x.mdf\" is shorter than its tracks"},
        Refusal{"MdsForm2Of2324Bytes", "x.mds",
                {{"x.mds", Mds({With(kThreeTracks[0], 2324, 0xAD)})}, {"x.mdf", ThreeTrackMdf()}},
                "track 1 has sectors of 2324 bytes in a mode that is not supported"},
        Refusal{"MdsTracksOverlap", "x.mds",
                {{"x.mds", Mds({kThreeTracks[0], {0xAB, 0, 0x14, 2, 2352, 0, 100, 10, 0}})}, {"x.mdf", ThreeTrackMdf()}},
                "track 2 starts inside the track before it"},
        Refusal{"MdfWhoseDescriptorIsBad", "x.mdf", {{"x.mds", "MEDIA"}, {"x.mdf", ThreeTrackMdf()}},
                "its descriptor x.mds: bad Alcohol descriptor"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// The kernel's table of mounts, as /proc/self/mountinfo gives it.
const char kMountInfo[] =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "35 22 0:5 / /proc rw,nosuid - proc proc rw\n"
    "90 22 11:0 / /media/ann/VIDEOCD ro,nosuid,nodev,relatime shared:50 - iso9660 /dev/sr0 ro,uid=1000\n"
    "91 22 11:1 / /media/ann/MY\\040DISC ro,relatime shared:51 master:3 - udf /dev/sr1 ro\n"
    "92 22 7:0 / /mnt/back\\134slash ro - iso9660 /dev/loop0 ro\n"
    "93 22 0:40 / /media/ann/VIDEOCD rw - tmpfs tmpfs rw\n"
    "not a mount line\n"
    "94 22 11:0 / /short\n";

// The lines differ on purpose in the optional fields before the lone "-": /proc has none and MY
// DISC has two, so type and source have to be found from the separator and not by counting
// columns.
TEST(MountTable, FindsTheMountAtTheFolder) {
    const struct {
        const char* folder;
        bool found;
        const char* source;
        const char* type;
    } cases[] = {
        {"/media/ann/VIDEOCD", true, "tmpfs", "tmpfs"},  // the later mount covers the disc
        {"/media/ann/MY DISC", true, "/dev/sr1", "udf"},  // \040 is a blank
        {"/mnt/back\\slash", true, "/dev/loop0", "iso9660"},
        {"/proc", true, "proc", "proc"},
        {"/media/ann", false, "", ""},                   // the folder above a mount is none
        {"/media/ann/VIDEOC", false, "", ""},
        {"/short", false, "", ""},                       // a line without its type and source
    };
    for (const auto& c : cases) {
        // A fresh entry for each folder, so nothing found for an earlier one can pass for this
        // one.
        plat::MountEntry e;
        // The malformed lines stand in the same table, so each lookup also shows that they are
        // passed over without ending the search.
        EXPECT_EQ(plat::find_mount(kMountInfo, c.folder, e), c.found) << c.folder;
        if (!c.found) continue;
        EXPECT_EQ(e.source, c.source) << c.folder;
        EXPECT_EQ(e.fs_type, c.type) << c.folder;
        // The mount point comes back decoded, with a real blank or backslash, and not as the octal
        // escape in the table.
        EXPECT_EQ(e.mount_point, c.folder);
    }
    plat::MountEntry e;
    ASSERT_TRUE(plat::parse_mountinfo_line(
        "90 22 11:0 / /media/ann/VIDEOCD ro,nosuid,nodev,relatime shared:50 - iso9660 /dev/sr0 ro,uid=1000", e));
    EXPECT_EQ(e.source, "/dev/sr0");
    EXPECT_FALSE(plat::parse_mountinfo_line("", e));
    EXPECT_FALSE(plat::parse_mountinfo_line("1 2 3 4", e));
}

// A block device of this machine that is no loop device (vda, sda, zram0, ...), or "".
std::string SomeBlockDevice() {
    // With an error code, a /dev that can't be opened gives an empty loop and the result "", not
    // an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = e.path().filename().string();
        // Loop devices are left out because a folder mounted from one is answered with the image
        // file behind it, not with the device the caller expects.
        if (e.is_block_file(ec) && name.rfind("loop", 0) != 0) return e.path().string();
    }
    return "";
}

TEST(MountTable, TheDeviceBehindAFolder) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    // The temporary directory may be reached through a symbolic link, while a mount table holds
    // resolved paths. The table below gets the resolved path and the call gets the unresolved one.
    // realpath allocates the result here, hence the free.
    char* real = ::realpath(folder.c_str(), nullptr);
    const std::string at = real;
    std::free(real);
    const std::string device = SomeBlockDevice();
    // Type and device are both needed: iso9660 on a device that does not exist is refused, and so
    // is a real device with ext4 on it. Nothing is really mounted; the table passed in is all that
    // says so.
    const struct {
        std::string type, source;
        bool ok;
        std::string says;
    } cases[] = {
        {"", "", false, "is a directory, not a disc image, and no disc is mounted on it"},
        {"tmpfs", "tmpfs", false, "is where a tmpfs file system is mounted, not a disc"},
        {"iso9660", "/nowhere/sr9", false, "is where /nowhere/sr9 (iso9660) is mounted, not a disc"},
        {"ext4", device, false, "is where " + device + " (ext4) is mounted, not a disc"},
        {"iso9660", device, true, device},
        {"udf", device, true, device},
    };
    for (const auto& c : cases) {
        // The source is empty beside a type only when SomeBlockDevice found nothing. The first
        // case has no type either and still runs, with an empty table.
        if (!c.type.empty() && c.source.empty()) continue;  // a machine without block devices
        const std::string table = c.type.empty() ? "" : "1 0 0:1 / " + at + " ro - " + c.type + " " + c.source + " ro\n";
        std::string source, why;
        EXPECT_EQ(plat::disc_behind_folder(folder, table, source, why), c.ok) << c.type << " " << c.source;
        // `says` holds the device for the cases that succeed and the reason for those that fail.
        EXPECT_EQ(c.ok ? source : why, c.says);
    }
}

TEST(MountTable, ALoopMountedImageIsReadAsItsFile) {
    // The system mounted an image file itself (through a loop device): the file is opened.
    if (::geteuid() != 0 || std::system("command -v losetup >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs root and losetup";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vornet-loop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string image = (dir / "disc.iso").string();
    std::ofstream(image, std::ios::binary) << std::string(64 * 2048, '\0');
    std::string device;
    // -f takes the first free loop device, -r attaches it read-only, and --show prints its name,
    // which is read from the pipe with its line break still on it.
    if (FILE* p = ::popen(("losetup -r -f --show " + image + " 2>/dev/null").c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, p)) device = line;
        ::pclose(p);
    }
    while (!device.empty() && device.back() == '\n') device.pop_back();
    // Without a device there is nothing to look up. GTEST_SKIP returns at once, so the directory
    // has to be removed before it.
    if (device.empty()) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no loop device to be had";
    }
    std::string source, why;
    // The loop device is real but the mount exists only in this line of text; the lookup has to go
    // from the device back to its file, so the device must still be attached here.
    const bool ok = plat::disc_behind_folder(dir.string(), "1 0 7:0 / " + dir.string() + " ro - iso9660 " + device + " ro\n",
                                             source, why);
    // The attachment would outlast the test program, so it is undone here, before the image is
    // deleted and before the results are checked.
    std::system(("losetup -d " + device).c_str());
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(ok) << why;
    EXPECT_EQ(source, image);
}

TEST(MountTable, AFolderThatIsNoDiscSaysWhatItIs) {
    // /proc is a mount everywhere, of no disc.
    const plat::MountResult r = plat::mount_source("/proc");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error, "/proc: is where a proc file system is mounted, not a disc");
}

}  // namespace
