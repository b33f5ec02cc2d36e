// The fixture discs built by vcdimager (and patched by mkvcd), read through the real image
// reader: which discs the catalogue accepts, the raw sectors the MPEG driver will see, the
// CD-DA track, and the --disc-info routine's exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "disc/disc_info.h"
#include "disc_test_util.h"

namespace {

std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VORNET_FIXTURES");
    return std::string(dir ? dir : ".") + "/" + name;
}

class FixtureDiscs : public disctest::DiscTest {
protected:
    // Mounts first, then starts the CD-ROM layer. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value, so a failed mount still returns its drive number
    // and callers should check it before use.
    int MountFixture(const std::string& name) {
        const plat::MountResult r = plat::mount_source(Fixture(name));
        EXPECT_TRUE(r) << r.error;
        EXPECT_EQ(InitDiscAccess(), 1);
        return r.drive;
    }
};

// The expected results of FindVCDDrive, PSD_Extended and Last_PSD.type. For an image that is
// refused, the last two are not compared.
struct Acceptance {
    const char* image;
    int16_t accepted;
    int16_t extended;
    uint16_t first_type;
};
// googletest finds this by argument lookup and prints the image name instead of the bytes of the
// struct.
void PrintTo(const Acceptance& a, std::ostream* os) { *os << a.image; }

class Accepted : public FixtureDiscs, public testing::WithParamInterface<Acceptance> {};

TEST_P(Accepted, ByTheCatalogue) {
    const int drive = MountFixture(GetParam().image);
    ASSERT_GE(drive, 0);
    // Holds for refused images too: vcd11.cue must count as a Video CD drive here and still be
    // turned down by FindVCDDrive below.
    EXPECT_EQ(IsVCDDrive(static_cast<uint8_t>(drive)), 1);
    char album[17];
    // 0xFF names no particular drive, so the test learns which one was taken from VCD_Drive. That
    // is a letter: drive 3 gives 'D'.
    EXPECT_EQ(FindVCDDrive(0xFF, album), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(VCD_Drive, 'A' + drive);
        EXPECT_EQ(PSD_Extended, GetParam().extended);
        EXPECT_EQ(Last_PSD.type, GetParam().first_type);
    }
}

// The three demo images must give identical results. psdx_broken.cue is still accepted, but with
// PSD_Extended at 0, while psd_broken.cue is refused outright.
INSTANTIATE_TEST_SUITE_P(Images, Accepted,
                         testing::Values(Acceptance{"demo.cue", 1, 1, 0x18}, Acceptance{"demo.bin", 1, 1, 0x18},
                                         Acceptance{"demo.iso", 1, 1, 0x18}, Acceptance{"vcd11.cue", 0, 0, 0},
                                         Acceptance{"cdda.cue", 1, 0, 0x10}, Acceptance{"loops.cue", 1, 0, 0x10},
                                         Acceptance{"autopause.cue", 1, 0, 0x10},
                                         Acceptance{"psdx_broken.cue", 1, 0, 0x18},
                                         Acceptance{"psd_broken.cue", 0, 0, 0}, Acceptance{"psd_1a.cue", 0, 0, 0},
                                         Acceptance{"svcd_menu.cue", 1, 0, 0x18}, Acceptance{"svcd.cue", 0, 0, 0}),
                         [](const testing::TestParamInfo<Acceptance>& i) {
                             std::string n = i.param.image;
                             // Test names may hold only letters, digits and underscores. The first
                             // dot alone is replaced, so an image listed here must have exactly
                             // one and no slash. Keeping the extension tells demo_cue, demo_bin
                             // and demo_iso apart.
                             n[n.find('.')] = '_';
                             return n;
                         });

TEST_F(FixtureDiscs, DemoMenuAsThePlayerSeesIt) {
    const int drive = MountFixture("demo.cue");
    char album[17];
    ASSERT_EQ(FindVCDDrive(static_cast<uint8_t>(drive), album), 1);
    EXPECT_STREQ(Album_ID, "VORNET DEMO");  // blank-padded on the disc
    EXPECT_EQ(Entry_Count, 5);
    PSDRecord menu{};
    // Offset 0 is the first list of the disc. The call fills the record and also the global
    // Item_Table, which the checks below read.
    ASSERT_EQ(GetItemInfo(&menu, 0), 1);
    EXPECT_EQ(menu.item_num, 4);
    EXPECT_EQ(menu.psd.sl.item_base, 1);
    EXPECT_EQ(menu.psd.sl.play_item_no, 1000);
    EXPECT_EQ(Item_Table[3].x1, 133);
    EXPECT_EQ(Item_Table[3].y2, 200);
    ASSERT_EQ(GetPlayItemFile(&PlayItemFile, menu.psd.sl.play_item_no), 1);
    // Skips the drive letter, which depends on where the image was mounted.
    EXPECT_STREQ(PlayItemFile.path + 1, ":\\SEGMENT\\ITEM0001.DAT");
    for (uint16_t i = 0; i < 4; ++i) {
        PSDRecord list{};
        ASSERT_EQ(GetItemInfo(&list, Item_Table[i].item), 1);
        EXPECT_EQ(list.type, 0x10);
        // GetItemNum takes no list, so it works on the one loaded last. It must run after the play
        // list is read and before the menu is loaded again.
        ASSERT_EQ(GetPlayItemFile(&PlayItemFile, static_cast<uint16_t>(GetItemNum(0))), 1);
        EXPECT_EQ(PlayItemFile.kind, ITEM_MPEG);
        // The first selection plays track 2 and the fourth track 5, since track 1 holds the file
        // system.
        EXPECT_EQ(PlayItemFile.track, i + 2);
        // Item_Table is shared by every list that is loaded. Loading the menu again lets the next
        // turn read the menu's entry i and not an item of the play list.
        ASSERT_EQ(GetItemInfo(&menu, 0), 1);
    }
}

TEST_F(FixtureDiscs, AutoPauseSectorCarriesTheTriggerBit) {
    const int drive = MountFixture("autopause.cue");
    plat::DiscFileInfo file;
    ASSERT_EQ(plat::find_disc_file(std::string(1, static_cast<char>('A' + drive)) + ":\\MPEGAV\\AVSEQ01.DAT", file),
              plat::CdStatus::ok);
    ASSERT_TRUE(file.form2);
    std::vector<std::uint8_t> raw(plat::kRawSectorBytes * 16);
    int triggers = 0;
    uint32_t first_trigger = 0;
    for (uint32_t s = 0; s < file.sector_count; s += 16) {
        // The last batch may be short: with 100 sectors, the one that starts at 96 reads 4. The
        // buffer keeps its full size.
        const uint32_t n = std::min<uint32_t>(16, file.sector_count - s);
        ASSERT_EQ(plat::read_disc_file_raw(file, s, n, raw), plat::CdStatus::ok) << s;
        for (uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* sector = raw.data() + i * plat::kRawSectorBytes;
            // A raw sector has 12 sync bytes and 4 header bytes, then a 4-byte subheader and its
            // copy. The submode is the third byte of each, at 18 and 22.
            EXPECT_EQ(sector[18], sector[22]) << "the subheader is recorded twice";
            if (sector[18] & plat::kSubmodeTrigger) {
                // The count goes on after the first hit, so a second trigger fails the test. The
                // position kept is relative to the start of the file, not of the disc.
                if (triggers++ == 0) first_trigger = s + i;
            }
        }
    }
    EXPECT_EQ(triggers, 1);
    // 1.5 s into a stream of 75 sectors a second, give or take the muxer's packet layout.
    EXPECT_NEAR(static_cast<double>(first_trigger), 1.5 * 75, 30);
}

TEST_F(FixtureDiscs, CddaTrackReadsAsAudio) {
    const int drive = MountFixture("cdda.cue");
    char album[17];
    ASSERT_EQ(FindVCDDrive(0xFF, album), 1);
    plat::TrackInfo audio;
    ASSERT_EQ(plat::drive_track_info(drive, 3, audio), plat::CdStatus::ok);
    // No control bit is set: this is an audio track, and unlike the data track it carries no copy
    // permission.
    EXPECT_EQ(audio.control, 0x00);
    plat::TrackInfo data;
    ASSERT_EQ(plat::drive_track_info(drive, 1, data), plat::CdStatus::ok);
    EXPECT_EQ(data.control, plat::kControlData | plat::kControlCopyPermitted) << "FLAGS DCP";
    std::vector<std::uint8_t> pcm(plat::kRawSectorBytes * 4);
    ASSERT_EQ(plat::drive_read_audio_sectors(drive, audio.start_lsn + 10, 4, pcm), plat::CdStatus::ok);
    int loud = 0;
    // Steps through 16-bit samples, low byte first. The cast restores the sign: bytes 0x17 0xFC
    // give 0xFC17, or -1001, which counts as loud. Four sectors hold 4704 samples over both
    // channels.
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
        if (std::abs(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8))) > 1000) ++loud;
    EXPECT_GT(loud, 1000) << "a tone, not silence";
    // Play item 3 is track 3. The path the player gets for it must lead back to the audio track's
    // first sector, which the checks below follow through find_disc_file.
    ASSERT_EQ(GetPlayItemFile(&PlayItemFile, 3), 1);
    EXPECT_EQ(PlayItemFile.kind, ITEM_CDDA);
    plat::DiscFileInfo entry;
    ASSERT_EQ(plat::find_disc_file(PlayItemFile.path, entry), plat::CdStatus::ok);
    EXPECT_TRUE(entry.cdda);
    EXPECT_EQ(entry.first_lsn, audio.start_lsn);
}

TEST_F(FixtureDiscs, SuperVideoCdMenuAsThePlayerSeesIt) {
    const int drive = MountFixture("svcd_menu.cue");
    char album[17];
    ASSERT_EQ(FindVCDDrive(static_cast<uint8_t>(drive), album), 1);
    EXPECT_EQ(Disc_Is_SVCD, 1);
    EXPECT_STREQ(Album_ID, "SVCD MENU");
    EXPECT_EQ(Entry_Count, 2);
    PSDRecord menu{};
    ASSERT_EQ(GetItemInfo(&menu, 0), 1);
    EXPECT_EQ(menu.type, 0x18);
    EXPECT_EQ(menu.item_num, 2);
    EXPECT_EQ(menu.psd.sl.loop_count, 2);
    // The selection areas follow the offsets in PSD.SVD itself.
    EXPECT_EQ(Item_Table[0].x1, 10);
    EXPECT_EQ(Item_Table[0].y1, 20);
    EXPECT_EQ(Item_Table[1].x1, 138);
    EXPECT_EQ(Item_Table[1].y2, 127);
    // Item 101 lies in the same file as item 3, but starts 805 sectors in. Items 4 and 1001 come
    // just after the last track and the last segment, so they must not be found.
    const struct {
        uint16_t item;
        int16_t found;
        const char* path;  // after the drive letter
        int32_t start;
    } items[] = {{1000, 1, ":\\SEGMENT\\ITEM0001.MPG", 0},
                 {2, 1, ":\\MPEG2\\AVSEQ01.MPG", 0},
                 {3, 1, ":\\MPEG2\\AVSEQ02.MPG", 0},
                 {101, 1, ":\\MPEG2\\AVSEQ02.MPG", 805},
                 {4, 0, "", 0},
                 {1001, 0, "", 0}};
    for (const auto& i : items) {
        SCOPED_TRACE(i.item);
        ASSERT_EQ(GetPlayItemFile(&PlayItemFile, i.item), i.found);
        // When an item is not found, the contents of PlayItemFile are not checked.
        if (i.found) {
            EXPECT_STREQ(PlayItemFile.path + 1, i.path);
            EXPECT_EQ(PlayItemFile.start_sector, i.start);
            EXPECT_EQ(PlayItemFile.kind, 1);
        }
    }
}

// A burned disc whose file system is split over two data tracks: the ISO 9660 tree in a short
// track 1, the catalogue's files and the MPEG files after it. Files are found wherever their
// extents lie.
TEST_F(FixtureDiscs, FilesAcrossDataTracks) {
    const std::string dir = testing::TempDir() + "vornet-split-tracks";
    std::filesystem::create_directories(dir);
    // Both tracks are cut from one .bin, so the second starts 2 * 75 + 10 = 160 sectors into it
    // and the file system's sector numbers stay valid.
    std::ofstream(dir + "/split.cue") << "FILE \"" << Fixture("demo.bin") << "\" BINARY\n"
                                      << "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
                                      << "TRACK 02 MODE2/2352\nINDEX 01 00:02:10\n";  // LSN 160
    const plat::MountResult r = plat::mount_source(dir + "/split.cue");
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(InitDiscAccess(), 1);
    const int drive = r.drive;
    plat::TrackInfo t2;
    ASSERT_EQ(plat::drive_track_info(drive, 2, t2), plat::CdStatus::ok);
    ASSERT_EQ(t2.start_lsn, 160);
    char album[17];
    ASSERT_EQ(FindVCDDrive(static_cast<uint8_t>(drive), album), 1);  // LOT and PSD lie in track 2
    const std::string letter(1, static_cast<char>('A' + drive));
    plat::DiscFileInfo psd, segment;
    ASSERT_EQ(plat::find_disc_file(letter + ":\\VCD\\PSD.VCD", psd), plat::CdStatus::ok);
    // Shows that the file really lies past the track boundary; otherwise the reads below would
    // prove nothing about track 2.
    EXPECT_GT(psd.first_lsn, t2.start_lsn);
    std::uint8_t first = 0;
    std::size_t got = 0;
    ASSERT_EQ(plat::read_disc_file(psd, 0, std::span<std::uint8_t>(&first, 1), got), plat::CdStatus::ok);
    EXPECT_EQ(got, 1u);
    // The first byte of the file is the type of the first list, 0x18, a selection list.
    EXPECT_EQ(first, 0x18);
    ASSERT_EQ(plat::find_disc_file(letter + ":\\SEGMENT\\ITEM0001.DAT", segment), plat::CdStatus::ok);
    EXPECT_TRUE(segment.form2);
    std::vector<std::uint8_t> raw(plat::kRawSectorBytes);
    ASSERT_EQ(plat::read_disc_file_raw(segment, 0, 1, raw), plat::CdStatus::ok);
    // Byte 15 is the mode in the sector header and byte 18 the submode, so this is a Mode 2 sector
    // with its Form 2 bit set.
    EXPECT_EQ(raw[15], 2);
    EXPECT_TRUE(raw[18] & plat::kSubmodeForm2);
}

TEST_F(FixtureDiscs, DiscInfoExitCodes) {
    // An audio CD: a disc, but no Video CD.
    const std::string audio = testing::TempDir() + "vornet-audio-cd";
    std::filesystem::create_directories(audio);
    // 300 sectors of silence, 4 seconds at 75 a second.
    std::ofstream(audio + "/a.bin", std::ios::binary) << std::string(2352 * 300, '\0');
    std::ofstream(audio + "/a.cue") << "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // Code 0 is a report, 1 a source that is no readable disc image, 2 a disc that is not a Video
    // CD. vcd11.cue and svcd.cue give 0 although FindVCDDrive refuses them: the routine still
    // describes such discs.
    const struct {
        std::string source;
        int code;
        const char* says;  // on stdout for 0, on stderr otherwise
    } runs[] = {
        {Fixture("demo.cue"), 0, "\"psd_file\": \"\\\\EXT\\\\PSD_X.VCD\""},
        {Fixture("loops.cue"), 0, "{\"number\": 50, \"path\": \"\", \"kind\": 0"},
        {Fixture("vcd11.cue"), 0, "\"kind\": \"vcd1.1\", \"playback_control\": false"},
        {Fixture("psd_1a.cue"), 0, "extended selection list (0x1A)"},
        {Fixture("svcd.cue"), 0, "\"kind\": \"svcd\", \"playback_control\": false"},
        {Fixture("svcd_menu.cue"), 0, "\"psd_file\": \"\\\\SVCD\\\\PSD.SVD\""},
        {Fixture("demo_tracks/demo.cue"), 0, "\"highest_list_id\": 7"},
        {Fixture("cdda_bare/cdda.bin"), 0, "{\"number\": 3, \"start_sector\": 940, \"length\": 150, \"mode\": \"audio\"}"},
        {Fixture("mpeg1_sine.mpg"), 1, "not a disc image"},
        {Fixture("work"), 1, "is a directory, not a disc image"},
        {Fixture("nothing-here.cue"), 1, "no such file"},
        {audio + "/a.cue", 2, "an audio CD (1 track), not a Video CD"},
        {"", 1, "needs a disc image"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.source);
        // Each run mounts its own source, so the player state and drive table of the one before
        // must be cleared.
        ResetDiscState();
        plat::unmount_all();
        // googletest allows one capture per stream at a time. Both are collected before any check,
        // so a failure message is not swallowed.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = RunDiscInfo(r.source.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, r.code);
        const std::string& text = code == 0 ? out : err;
        EXPECT_NE(text.find(r.says), std::string::npos) << text;
        if (code != 0) {
            EXPECT_TRUE(out.empty());
            // The first newline must be the last character. An empty text would pass as well, npos
            // being equal to 0 - 1, but the search for the expected words has already failed it.
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
        }
    }
}

}  // namespace
