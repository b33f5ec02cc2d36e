// The image readers over files on disk: cue sheets of many files with their pregaps and gaps,
// cdrdao toc files, Nero images and bare .bin files; what lands at which disc address, and a
// one-line reason naming the file for everything refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/cdrom.h"
#include "platform/cdrom/image_layout.h"
#include "platform/cdrom/sector.h"

namespace {

// A stored sector carries its tag (file number x 100000 + sector index) where the raw sector
// read back has byte 24, whatever the form (2048 bytes: Mode 1 user data, from byte 16).
std::string Sectors(int file_no, int count, std::size_t unit) {
    std::string s(static_cast<std::size_t>(count) * unit, '\0');
    // A 2336-byte sector is stored without the first 16 raw bytes, sync pattern and header, so its
    // byte 8 comes back as raw byte 24. In the 2048-byte form user data starts at raw byte 16, and
    // byte 8 lands on 24 there as well.
    const std::size_t tag_at = unit == 2352 ? 24 : 8;
    for (int i = 0; i < count; ++i) {
        char* p = s.data() + static_cast<std::size_t>(i) * unit;
        // Only the full form holds sync and header. Bytes 0 and 11 keep the zero fill, which with
        // the ten 0xFF between them makes the sync pattern; byte 15 is the mode, here 2. The
        // address in bytes 12 to 14 stays zero.
        if (unit == 2352) {
            std::memset(p + 1, 0xFF, 10);
            p[15] = 2;
        }
        // Sector 150 of file 2 is tagged 200150. The tags of two files stay apart as long as
        // neither has more than 100000 sectors.
        const std::uint32_t tag = static_cast<std::uint32_t>(file_no * 100000 + i);
        std::memcpy(p + tag_at, &tag, 4);
    }
    return s;
}

// Reads one sector through the drive and picks out its tag. A failed read gives 0xFFFFFFFF, which
// no probe expects, so the caller's comparison reports it as a wrong tag. Bytes 24 to 27 of zero
// give 0, which is what the probes inside generated gaps look for.
std::uint32_t TagAt(int drive, std::int32_t lsn) {
    std::uint8_t raw[plat::kRawSectorBytes];
    if (plat::drive_read_raw_sector(drive, lsn, raw) != plat::CdStatus::ok) return 0xFFFFFFFF;
    std::uint32_t tag;
    std::memcpy(&tag, raw + 24, 4);
    return tag;
}

// What the drive must report for one track. The start is where the track proper begins, after its
// pregap, and the length runs up to the next track's start, so that track's pregap counts here:
// 300 sectors of track 1 and 150 of track 2's pregap give track 1 a length of 450.
struct Track {
    int start;
    int length;
    bool data;
};
// Ties a disc address to the tag that must be found there. As the tag names both file and sector
// index, a wrong file and a wrong offset both show.
struct Probe {
    int lsn;
    std::uint32_t tag;
};

// One image that must mount. The names in the map are relative to the test's directory. Tracks are
// listed in disc order from track 1, and there must be at least one, since the test takes the end
// of the disc from the last.
struct Layout {
    const char* name;
    const char* image;                   // the file to mount
    std::map<std::string, std::string> files;
    std::vector<Track> tracks;
    std::vector<Probe> probes;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in its
// messages instead of the struct's bytes.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// One image that must not mount. The reason need only occur somewhere in the error, so a case
// leaves out the path in front, which the test checks separately.
struct Refusal {
    const char* name;
    const char* image;
    std::map<std::string, std::string> files;
    const char* reason;  // a part of the one line
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Gives each test a directory of its own and starts it with no drive mounted, then clears both
// away. A test fills the directory with Write and hands the Path of its image to mount_source.
class Images : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, the test name keeps tests apart. A
        // parameterised test's name holds a slash, as in
        // PutEverySectorWhereTheDiscHasIt/GapsNoFileHolds, so the path gets one more level, which
        // create_directories makes as well.
        dir_ = std::filesystem::temp_directory_path() /
               ("vornet-images-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run can leave a directory of the same name, because process ids come
        // round again. A stale file in it could make a file that a case needs missing seem
        // present.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        plat::unmount_all();
    }
    void TearDown() override {
        // Drives are released before the files they were mounted from are deleted.
        plat::unmount_all();
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::map<std::string, std::string>& files) {
        // Binary mode keeps line ends and sector bytes as given, and the insertion writes the
        // string's full length, zero bytes included. Each stream is a temporary that closes at the
        // end of its statement, so the files are complete before the mount. An empty string still
        // creates a file, which the EmptyFile case relies on.
        for (const auto& [name, text] : files) std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

class ImageLayouts : public Images, public testing::WithParamInterface<Layout> {};

// Checks a mounted image from the outside: first the track table, then the tags at the probed
// addresses, then the sync patterns, last the end of the disc. Steps that later ones depend on use
// ASSERT; the comparisons use EXPECT, so one run can show more than the first mismatch.
TEST_P(ImageLayouts, PutEverySectorWhereTheDiscHasIt) {
    const Layout& c = GetParam();
    Write(c.files);
    const plat::MountResult r = plat::mount_source(Path(c.image));
    ASSERT_TRUE(r) << r.error;
    plat::TrackRange range;
    ASSERT_EQ(plat::drive_track_range(r.drive, range), plat::CdStatus::ok);
    // Tracks are numbered from 1, so the last number is also the count. Stopping on a mismatch
    // keeps the loop from asking for tracks the disc lacks.
    ASSERT_EQ(range.last, static_cast<int>(c.tracks.size()));
    for (std::size_t k = 0; k < c.tracks.size(); ++k) {
        plat::TrackInfo t;
        ASSERT_EQ(plat::drive_track_info(r.drive, static_cast<int>(k) + 1, t), plat::CdStatus::ok);
        // LSN 0 is the INDEX 01 of track 1, not the start of its file. In
        // FirstTrackPregapLiesBeforeTheDisc that index is sector 150 of the file, so LSN 0 carries
        // tag 100150 and only 150 of the 300 sectors are left for the track.
        EXPECT_EQ(t.start_lsn, c.tracks[k].start) << "track " << k + 1;
        // In GapsNoFileHolds track 1 is 100 stored sectors, 75 of POSTGAP and 150 of track 2's
        // PREGAP, 325 in all, though its file holds only the first 100.
        EXPECT_EQ(t.length_sectors, c.tracks[k].length) << "track " << k + 1;
        // Only the data bit is compared. Other control bits, such as those a FLAGS line sets, are
        // not looked at.
        EXPECT_EQ((t.control & plat::kControlData) != 0, c.tracks[k].data) << "track " << k + 1;
    }
    for (const Probe& p : c.probes) EXPECT_EQ(TagAt(r.drive, p.lsn), p.tag) << "LSN " << p.lsn;
    // Every sector has a sync pattern and its own address, the stored forms rebuilt.
    for (const Probe& p : c.probes) {
        std::uint8_t raw[plat::kRawSectorBytes];
        // A failed read ends the case, because the buffer would hold no sector for has_sync to
        // judge. Files of 2336-byte and 2048-byte sectors store no sync pattern, and gaps have no
        // file at all, so there the pattern can only come from the reader.
        ASSERT_EQ(plat::drive_read_raw_sector(r.drive, p.lsn, raw), plat::CdStatus::ok);
        EXPECT_TRUE(plat::sector::has_sync(std::span<const std::uint8_t, plat::kRawSectorBytes>(raw))) << p.lsn;
    }
    std::uint8_t raw[plat::kRawSectorBytes];
    // Addresses run from 0, so start plus length of the last track is the first one past the disc:
    // 450 + 150 = 600 in the first case, where 599 can still be read.
    const int end = c.tracks.back().start + c.tracks.back().length;
    EXPECT_EQ(plat::drive_read_raw_sector(r.drive, end, raw), plat::CdStatus::out_of_range);
}

const std::string kRaw100a = Sectors(1, 100, 2352);

// Times are minutes:seconds:frames, 75 frames to the second and one sector to a frame, so 00:02:00
// is 150 sectors. In the first case file 1 fills LSN 0 to 299 and file 2 opens at 300 with 150
// sectors of pregap, so its INDEX 01 falls at 450 with tag 200150. In
// TocOfOneFileWithStartsLengthsAndGeneratedPregap track 1 takes 75 sectors, the pregap adds 150
// that no file holds, and track 2 begins at 225 with sector 75 of the file.
INSTANTIATE_TEST_SUITE_P(
    Sheets, ImageLayouts,
    testing::Values(
        Layout{"OneFilePerTrackWithPregapsInTheirOwnFile", "a.cue",
               {{"a.cue", "FILE \"Disc (Track 01).bin\" BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                          "FILE \"Disc (Track 02).bin\" BINARY\n TRACK 02 MODE2/2352\n  INDEX 00 00:00:00\n"
                          "  INDEX 01 00:02:00\n"},
                {"Disc (Track 01).bin", Sectors(1, 300, 2352)},
                {"Disc (Track 02).bin", Sectors(2, 300, 2352)}},
               {{0, 450, true}, {450, 150, true}},
               {{0, 100000}, {299, 100299}, {300, 200000}, {450, 200150}, {599, 200299}}},
        Layout{"PregapAtTheEndOfThePreviousFile", "a.cue",
               {{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nTRACK 02 MODE2/2352\n"
                          "INDEX 00 00:03:00\nFILE \"b.bin\" BINARY\nINDEX 01 00:00:00\n"},
                {"a.bin", Sectors(1, 300, 2352)},
                {"b.bin", Sectors(2, 100, 2352)}},
               {{0, 300, true}, {300, 100, true}},
               {{224, 100224}, {225, 100225}, {299, 100299}, {300, 200000}}},
        Layout{"FirstTrackPregapLiesBeforeTheDisc", "a.cue",
               {{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n"},
                {"a.bin", Sectors(1, 300, 2352)}},
               {{0, 150, true}},
               {{0, 100150}, {149, 100299}}},
        Layout{"GapsNoFileHolds", "a.cue",
               {{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\nPOSTGAP 00:01:00\n"
                          "FILE \"b.bin\" BINARY\nTRACK 02 MODE2/2352\nPREGAP 00:02:00\nINDEX 01 00:00:00\n"},
                {"a.bin", Sectors(1, 100, 2352)},
                {"b.bin", Sectors(2, 100, 2352)}},
               {{0, 325, true}, {325, 100, true}},
               {{99, 100099}, {100, 0}, {324, 0}, {325, 200000}}},
        Layout{"Mode2Of2336Bytes", "a.cue",
               {{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n"},
                {"a.bin", Sectors(1, 100, 2336)}},
               {{0, 100, true}},
               {{0, 100000}, {99, 100099}}},
        Layout{"Mode1Of2048BytesThenAudio", "a.cue",
               {{"a.cue", "FILE \"a.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"
                          "FILE \"b.raw\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"},
                {"a.iso", Sectors(1, 50, 2048)},
                {"b.raw", Sectors(2, 50, 2352)}},
               {{0, 50, true}, {50, 50, false}},
               {{49, 100049}, {50, 200000}}},
        Layout{"ByteOrderMarkCrlfAndLowerCaseKeywords", "a.cue",
               {{"a.cue", "\xEF\xBB\xBF" "file \"a.bin\" binary\r\n  track 01 mode2/2352\r\n    flags dcp\r\n"
                          "    index 01 00:00:00\r\n  Track 02 Audio\r\n    Index 01 00:01:00\r\n"},
                {"a.bin", Sectors(1, 100, 2352)}},
               {{0, 75, true}, {75, 25, false}},
               {{80, 100080}}},
        // The sheet names its file; a .bin of the sheet's own name beside it is not read.
        Layout{"TheFileTheSheetNames", "disc.cue",
               {{"disc.cue", "FILE \"other.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"},
                {"disc.bin", Sectors(9, 100, 2352)},
                {"other.bin", Sectors(1, 50, 2352)}},
               {{0, 50, true}},
               {{0, 100000}, {49, 100049}}},
        Layout{"TocOfSeveralFilesWithPregapFileAndStart", "a.toc",
               {{"a.toc", "CD_ROM_XA\n// two tracks\nTRACK MODE2_RAW\n COPY\n DATAFILE \"a_01.img\"\n"
                          "TRACK MODE2_RAW\n DATAFILE \"a_02_pregap.img\"\n START\n DATAFILE \"a_02.img\"\n"
                          " INDEX 00:00:10\n"},
                {"a_01.img", Sectors(1, 100, 2352)},
                {"a_02_pregap.img", Sectors(2, 150, 2352)},
                {"a_02.img", Sectors(3, 100, 2352)}},
               {{0, 250, true}, {250, 100, true}},
               {{99, 100099}, {100, 200000}, {250, 300000}}},
        Layout{"TocOfOneFileWithStartsLengthsAndGeneratedPregap", "b.toc",
               {{"b.toc", "CD_DA\nTRACK AUDIO\nFILE \"b.bin\" 0 00:01:00\nTRACK AUDIO\nPREGAP 00:02:00\n"
                          "FILE \"b.bin\" 00:01:00\n"},
                {"b.bin", Sectors(1, 100, 2352)}},
               {{0, 225, false}, {225, 25, false}},
               {{74, 100074}, {225, 100075}, {249, 100099}}},
        Layout{"TocOf2336ByteSectors", "c.toc",
               {{"c.toc", "CD_ROM_XA\nTRACK MODE2_FORM_MIX\nDATAFILE \"c.bin\"\n"}, {"c.bin", Sectors(1, 40, 2336)}},
               {{0, 40, true}},
               {{39, 100039}}}),
    [](const testing::TestParamInfo<Layout>& i) { return std::string(i.param.name); });

class ImageRefusals : public Images, public testing::WithParamInterface<Refusal> {};

// The error must contain the expected reason, begin with the image's path and hold no control
// bytes. A line feed is 0x0A, below the 0x20 limit, so the last check also keeps the error to one
// line.
TEST_P(ImageRefusals, InOneLineNamingTheFile) {
    const Refusal& c = GetParam();
    Write(c.files);
    // The file map can only describe regular files, so the directory and the fifo that some sheets
    // name are made here, for each case alike. A plain open of a fifo for reading waits for a
    // writer, and none ever comes here, so a reader that opened it that way would hang the test.
    std::filesystem::create_directories(dir_ / "adir");
    ::mkfifo(Path("fifo.bin").c_str(), 0600);
    const plat::MountResult r = plat::mount_source(Path(c.image));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    // A backward search from position 0 can match only at the start, so the result is 0 when the
    // error begins with the path and npos otherwise.
    EXPECT_EQ(r.error.rfind(Path(c.image), 0), 0u) << "the line starts with the image's name: " << r.error;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and fail
    // the comparison.
    for (const char ch : r.error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << r.error;
}

// Lays out a Nero image: 20 raw sectors, the chunks, then a 12-byte footer of "NER5" and the
// 64-bit offset of the first chunk. A nonzero delta makes the footer point elsewhere; the case
// that passes 1 << 30 gets an offset far beyond the end of the file.
std::string Nrg(const std::string& chunks, std::uint64_t chunk_offset_delta = 0) {
    std::string data = Sectors(1, 20, 2352);
    const std::uint64_t at = data.size() + chunk_offset_delta;
    std::string out = data + chunks + "NER5";
    // The offset is stored with its highest byte first. The 20 sectors are 47040 bytes, 0xB7C0, so
    // with no delta the footer ends in six zero bytes, B7 and C0.
    for (int i = 7; i >= 0; --i) out += static_cast<char>((at >> (8 * i)) & 0xFF);
    return out;
}

// Joins the id, a 32-bit payload size with its highest byte first, and the payload; callers string
// the results together as the chunk area. A nonzero claimed size replaces the real one, as where
// 30 bytes are announced as 0x7FFFFFF0. Zero stands for the real size, so a false size of zero
// cannot be asked for.
std::string Chunk(const std::string& id, const std::string& payload, std::uint32_t claimed = 0) {
    const std::uint32_t n = claimed ? claimed : static_cast<std::uint32_t>(payload.size());
    std::string out = id;
    for (int i = 3; i >= 0; --i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    return out + payload;
}

// Several cases turn on 75 sectors to the second against a file of 100 sectors: INDEX 01 at
// 00:02:00 and a toc length of 00:02:00 both need 150, and START 00:05:00 needs 375. Frames run
// from 0 to 74 and seconds from 0 to 59, so 00:00:75 and 00:60:00 are the first values past each
// limit. A bare toc start counts bytes, and 100 is no multiple of 2352.
INSTANTIATE_TEST_SUITE_P(
    BadImages, ImageRefusals,
    testing::Values(
        Refusal{"FileShorterThanItsIndex", "a.cue",
                {{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:02:00\n"},
                 {"a.bin", Sectors(1, 100, 2352)}},
                "track 1 has INDEX 1 past the end of the data file \"a.bin\""},
        Refusal{"SecondFileMissing", "a.cue",
                {{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                           "FILE \"b.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"},
                 {"a.bin", Sectors(1, 100, 2352)}},
                "the data file \"b.bin\" named by the cue sheet is missing"},
        Refusal{"DirectoryAsFile", "a.cue", {{"a.cue", "FILE \"adir\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}},
                "the data file \"adir\" named by the cue sheet is a directory, not a file"},
        Refusal{"DevZeroAsFile", "a.cue",
                {{"a.cue", "FILE \"/dev/zero\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}},
                "\"/dev/zero\" named by the cue sheet is not a regular file"},
        Refusal{"FifoAsFileDoesNotHang", "a.cue",
                {{"a.cue", "FILE \"fifo.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}},
                "\"fifo.bin\" named by the cue sheet is not a regular file"},
        Refusal{"ControlBytesInAName", "a.cue",
                {{"a.cue", "FILE \"a\x07\x1b.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}},
                "\"a\\x07\\e.bin\" named by the cue sheet is missing"},
        Refusal{"EmptyFile", "a.cue",
                {{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}, {"a.bin", ""}},
                "\"a.bin\" is empty"},
        Refusal{"TocPregapFileMissing", "a.toc",
                {{"a.toc", "TRACK MODE2_RAW\nDATAFILE \"a_01.img\"\nTRACK MODE2_RAW\nDATAFILE \"a_02_pregap.img\"\n"
                           "START\nDATAFILE \"a_02.img\"\n"},
                 {"a_01.img", Sectors(1, 100, 2352)},
                 {"a_02.img", Sectors(2, 100, 2352)}},
                "the data file \"a_02_pregap.img\" named by the toc file is missing"},
        Refusal{"TocLengthPastTheFile", "a.toc",
                {{"a.toc", "TRACK AUDIO\nFILE \"a.bin\" 0 00:02:00\n"}, {"a.bin", Sectors(1, 100, 2352)}},
                "line 2: \"a.bin\" is shorter than its track"},
        Refusal{"TocSubChannel", "a.toc", {{"a.toc", "TRACK MODE1 RW_RAW\n"}}, "sub-channel data is not supported"},
        Refusal{"TocStartPastItsData", "a.toc",
                {{"a.toc", "TRACK AUDIO\nFILE \"a.bin\" 0\nSTART 00:05:00\n"}, {"a.bin", Sectors(1, 100, 2352)}},
                "START lies past the track's data"},
        Refusal{"NrgWithoutFooter", "a.nrg", {{"a.nrg", Sectors(1, 20, 2352)}}, "no NER5 or NERO footer"},
        Refusal{"NrgChunkOffsetPastTheEnd", "a.nrg", {{"a.nrg", Nrg(Chunk("END!", ""), 1u << 30)}},
                "the chunk offset points past the end of the file"},
        Refusal{"NrgChunkSizePastTheEnd", "a.nrg",
                {{"a.nrg", Nrg(Chunk("DAOX", std::string(30, '\0'), 0x7FFFFFF0) + Chunk("END!", ""))}},
                "the DAOX chunk is longer than the chunk area"},
        Refusal{"NrgTrackPastItsData", "a.nrg",
                {{"a.nrg", Nrg(Chunk("DAOX", std::string(20, '\0') + std::string("\x01\x01", 2) + std::string(12, '\0') +
                                                 std::string("\x09\x30\x06\x00\x00\x01", 6) + std::string(8, '\0') +
                                                 std::string(8, '\0') + std::string("\0\0\0\0\x7f\0\0\0", 8)) +
                               Chunk("END!", ""))}},
                "track 1 ends past the image's data"},
        Refusal{"BinWhoseSheetBesideIsBad", "x.bin",
                {{"x.cue", std::string("\x00\x01garbage", 9)}, {"x.bin", Sectors(1, 20, 2352)}},
                "its cue sheet x.cue: bad cue sheet: line 1"},
        Refusal{"BareBinThatIsNoDisc", "lonely.bin", {{"lonely.bin", std::string(2352 * 20, '\x55')}},
                "no cue sheet next to the .bin file"},
        // The broken sheets libcdio tests its readers with (bad-mode1, bad-msf-*, bad-file,
        // bad-cat3), in both sheet forms. Bad catalogue numbers are read past: the player has
        // no use for them.
        Refusal{"CueBadMode", "bad-mode1.cue",
                {{"bad-mode1.cue", "FILE \"a.bin\" BINARY\nTRACK 01 MODE1/2353\nINDEX 01 00:00:00\n"}},
                "line 2: track mode MODE1/2353 is not supported"},
        Refusal{"CueBadFrames", "bad-msf-1.cue",
                {{"bad-msf-1.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n"}},
                "line 3: bad index time 00:00:75 (minutes:seconds:frames, with seconds below 60 and frames below 75)"},
        Refusal{"CueBadSeconds", "bad-msf-2.cue",
                {{"bad-msf-2.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n"}},
                "line 3: bad index time 00:60:00"},
        Refusal{"CueShortTime", "bad-msf-3.cue",
                {{"bad-msf-3.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00\n"}},
                "line 3: bad index time 00:00"},
        Refusal{"CueMissingFile", "bad-file.cue",
                {{"bad-file.cue", "FILE \"nothere.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}},
                "the data file \"nothere.bin\" named by the cue sheet is missing"},
        Refusal{"TocBadMode", "bad-mode1.toc", {{"bad-mode1.toc", "CD_ROM\nTRACK MODE3\nDATAFILE \"a.bin\"\n"}},
                "line 2: track mode MODE3 is not supported"},
        Refusal{"TocBadFrames", "bad-msf-1.toc",
                {{"bad-msf-1.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 00:00:75\n"}, {"a.bin", Sectors(1, 100, 2352)}},
                "line 3: bad time 00:00:75 (minutes:seconds:frames, with seconds below 60 and frames below 75)"},
        Refusal{"TocBadLength", "bad-msf-2.toc",
                {{"bad-msf-2.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:60:00\n"}, {"a.bin", Sectors(1, 100, 2352)}},
                "line 3: bad time 00:60:00"},
        Refusal{"TocShortTime", "bad-msf-3.toc",
                {{"bad-msf-3.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00\n"}, {"a.bin", Sectors(1, 100, 2352)}},
                "line 3: bad time 00:00"},
        Refusal{"TocMissingFile", "bad-file.toc",
                {{"bad-file.toc", "CD_ROM_XA\nTRACK MODE2_RAW\nDATAFILE \"nothere.bin\"\n"}},
                "the data file \"nothere.bin\" named by the toc file is missing"},
        Refusal{"TocUnquotedCatalog", "bad-cat3.toc",
                {{"bad-cat3.toc", "CATALOG 0000010271955\nCD_ROM_XA\nTRACK MODE2_RAW\nDATAFILE \"a.bin\"\n"}},
                "line 1: CATALOG without a quoted text"},
        Refusal{"TocStartNotOnASector", "a.toc",
                {{"a.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 100\n"}, {"a.bin", Sectors(1, 100, 2352)}},
                "the start 100 of \"a.bin\" is not a whole number of sectors"},
        Refusal{"NrgDaoTrackOfAnUnknownKind", "a.nrg",
                {{"a.nrg", Nrg(Chunk("DAOX", std::string(20, '\0') + std::string("\x01\x01", 2) + std::string(12, '\0') +
                                                 std::string("\x09\x30\x11\x00\x00\x01", 6) + std::string(8, '\0') +
                                                 std::string(8, '\0') + std::string("\0\0\0\0\0\0\xb7\x80", 8)) +
                               Chunk("END!", ""))}},
                "track 1 is stored in a way the player cannot read (2352-byte sectors of a kind it does not know)"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST_F(Images, AnUnreadableBinSaysSo) {
    // Root passes over permission bits, so the mount would succeed and the test would fail with
    // nothing wrong in the reader.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    // Sheet and data are both good, so only the permission bits cleared next can cause the
    // refusal. Deleting the file later needs rights on its directory, not on the file, so TearDown
    // still works.
    Write({{"a.cue", "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"}, {"a.bin", Sectors(1, 10, 2352)}});
    ::chmod(Path("a.bin").c_str(), 0);
    const plat::MountResult r = plat::mount_source(Path("a.cue"));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error.find("\"a.bin\" named by the cue sheet cannot be read (permission denied)"), std::string::npos)
        << r.error;
}

TEST_F(Images, ADirectoryOrADeviceNodeNamedAsTheImage) {
    // The entry has a sheet's extension but is a directory, so the refusal has to come from what
    // it is, not from its name.
    std::filesystem::create_directories(dir_ / "x.cue");
    const plat::MountResult d = plat::mount_source(Path("x.cue"));
    EXPECT_NE(d.error.find("is a directory, not a disc image"), std::string::npos) << d.error;
    // The empty string is passed as it is, because Path("") would name the test's directory
    // instead.
    const plat::MountResult e = plat::mount_source("");
    EXPECT_NE(e.error.find("empty name"), std::string::npos) << e.error;
}

}  // namespace
