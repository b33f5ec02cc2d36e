// The drive table, the ISO 9660 lookup and reads of disc files, and mmio over them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "memory_disc.h"
#include "platform/cdrom.h"
#include "platform/mmio.h"

namespace {

using disctest::DiscFile;
using disctest::DiscLayout;

// Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15 and so on. Neighbouring bytes
// differ, so a read that starts a few bytes off fails the comparison, and files made with
// different seeds differ at every index.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
}

// The drive table is shared by the whole test program, so it is emptied on both sides of each
// test: letters and drive numbers asserted below hold only if nothing is mounted at the start.
class DriveTable : public testing::Test {
protected:
    void SetUp() override { plat::unmount_all(); }
    void TearDown() override { plat::unmount_all(); }

    // The tests refer to these files by position: files[1] is BIG.DAT and files[2] is AVSEQ01.DAT.
    // A new file belongs at the end, or the content comparisons look at the wrong data.
    DiscLayout Layout() {
        DiscLayout d;
        d.files.push_back({"VCD/INFO.VCD", Bytes(60, 1)});
        d.files.push_back({"VCD/BIG.DAT", Bytes(5000, 2)});                  // three Form 1 sectors
        // 3 * 2324 = 6972 bytes fill three Form 2 sectors exactly, and the last field marks the
        // file as Form 2.
        DiscFile mpeg{"MPEGAV/AVSEQ01.DAT", Bytes(3 * 2324, 3), true};
        // One submode byte per sector. 0x72 is 0x62 with bit 0x10 added, and that bit is the one
        // the raw read test looks for in sector 1 alone.
        mpeg.submodes = {0x62, 0x72, 0x64};                                  // the middle one: trigger
        d.files.push_back(mpeg);
        d.files.push_back({"README", Bytes(10, 4)});
        return d;
    }
};

// Drive numbers count from A = 0, so drive 3 is D and drive 4 is E.
TEST_F(DriveTable, LettersFromDInOrderAndFreedOnUnmount) {
    EXPECT_EQ(plat::mount_drive_source(plat::make_memory_source(disctest::Build(Layout()))).letter(), 'D');
    EXPECT_EQ(plat::mount_drive_source(plat::make_memory_source(disctest::Build(Layout()))).letter(), 'E');
    plat::unmount_drive(3);
    // The hole left by drive 3 is filled before F is used.
    EXPECT_EQ(plat::mount_drive_source(plat::make_memory_source(disctest::Build(Layout()))).letter(), 'D');
    EXPECT_EQ((std::vector<int>{3, 4}), plat::cd_drives());
    // Asking for a drive that is already taken gives a failed result; the disc is not moved to
    // another letter.
    EXPECT_FALSE(plat::mount_drive_source(plat::make_memory_source(disctest::Build(Layout())), 4));
    // A path counts as a disc path when it begins with the letter of a mounted drive and a colon,
    // in either case and with either slash. F has no disc, the letter in /home/d:/x is not at the
    // start, and a lone D has no colon.
    EXPECT_TRUE(plat::is_disc_path("d:\\x"));
    EXPECT_TRUE(plat::is_disc_path("E:/x"));
    EXPECT_FALSE(plat::is_disc_path("F:\\x"));
    EXPECT_FALSE(plat::is_disc_path("/home/d:/x"));
    EXPECT_FALSE(plat::is_disc_path("D"));
}

// One row of the lookup table; form2 is compared only where the expected status is ok.
struct Lookup {
    const char* path;
    plat::CdStatus status;
    bool form2;
};

TEST_F(DriveTable, PathLookupTable) {
    ASSERT_EQ(disctest::Mount(Layout(), 4), 4);
    // The first eight rows are spellings that must resolve: case is ignored, either slash will do
    // and may be doubled, the slash after the colon, the version ;1 and a trailing dot are
    // optional, and .. goes up one level. The rest separate the failures: a missing name or a file
    // used as a directory is not_found, a letter without a disc is not_mounted, and a path without
    // a proper drive letter is bad_path.
    const Lookup cases[] = {
        {"E:\\VCD\\INFO.VCD", plat::CdStatus::ok, false},
        {"e:/vcd/info.vcd", plat::CdStatus::ok, false},
        {"E:VCD\\Info.Vcd;1", plat::CdStatus::ok, false},
        {"E:\\\\VCD//INFO.VCD", plat::CdStatus::ok, false},
        {"E:\\MPEGAV\\AVSEQ01.DAT", plat::CdStatus::ok, true},
        {"E:\\README", plat::CdStatus::ok, false},
        {"E:\\README.", plat::CdStatus::ok, false},
        {"E:\\VCD\\..\\README", plat::CdStatus::ok, false},
        {"E:\\VCD\\NONE.VCD", plat::CdStatus::not_found, false},
        {"E:\\README\\X", plat::CdStatus::not_found, false},
        {"E:\\NOPE\\INFO.VCD", plat::CdStatus::not_found, false},
        {"F:\\VCD\\INFO.VCD", plat::CdStatus::not_mounted, false},
        {"\\VCD\\INFO.VCD", plat::CdStatus::bad_path, false},
        {"1:\\VCD", plat::CdStatus::bad_path, false},
    };
    for (const Lookup& c : cases) {
        plat::DiscFileInfo info;
        EXPECT_EQ(plat::find_disc_file(c.path, info), c.status) << c.path;
        if (c.status == plat::CdStatus::ok) {
            EXPECT_EQ(info.form2, c.form2) << c.path;
        }
    }
    // A directory is found like a file, so a caller has to check the directory flag before
    // reading.
    plat::DiscFileInfo dir;
    ASSERT_EQ(plat::find_disc_file("E:\\VCD", dir), plat::CdStatus::ok);
    EXPECT_TRUE(dir.directory);
}

TEST_F(DriveTable, Form1Form2AndRawReads) {
    const DiscLayout layout = Layout();
    ASSERT_EQ(disctest::Mount(layout, 3), 3);
    plat::DiscFileInfo big;
    ASSERT_EQ(plat::find_disc_file("D:\\VCD\\BIG.DAT", big), plat::CdStatus::ok);
    EXPECT_EQ(big.size_bytes, 5000u);
    // 5000 bytes take 2048 + 2048 + 904, hence three sectors, the last one partly used.
    EXPECT_EQ(big.sector_count, 3u);
    // Larger than the file, so the read has to be cut at the end of the file and not at the end of
    // the buffer.
    std::vector<std::uint8_t> got(6000);
    std::size_t n = 0;
    // Across a sector boundary, and past the end.
    ASSERT_EQ(plat::read_disc_file(big, 2040, got, n), plat::CdStatus::ok);
    // 2960 bytes: the last 8 of sector 0, the 2048 of sector 1 and the 904 used in sector 2.
    EXPECT_EQ(n, 5000u - 2040u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, layout.files[1].data.begin() + 2040));
    // Reading from exactly the end succeeds with a count of zero; it is not an error.
    ASSERT_EQ(plat::read_disc_file(big, 5000, got, n), plat::CdStatus::ok);
    EXPECT_EQ(n, 0u);

    plat::DiscFileInfo mpeg;
    ASSERT_EQ(plat::find_disc_file("D:/MPEGAV/AVSEQ01.DAT", mpeg), plat::CdStatus::ok);
    // The size of a Form 2 file counts 2324 payload bytes per sector, not 2048.
    EXPECT_EQ(mpeg.size_bytes, 3u * 2324u);
    // Offset 2320 leaves 4 bytes in the first payload, so the other 6 come from the second sector.
    ASSERT_EQ(plat::read_disc_file(mpeg, 2320, std::span<std::uint8_t>(got.data(), 10), n), plat::CdStatus::ok);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, layout.files[2].data.begin() + 2320));

    std::vector<std::uint8_t> raw(3 * plat::kRawSectorBytes);
    ASSERT_EQ(plat::read_disc_file_raw(mpeg, 0, 3, raw), plat::CdStatus::ok);
    for (int s = 0; s < 3; ++s) {
        // A raw sector starts with 12 sync bytes and a 4-byte header; the subheader follows at 16,
        // and its third byte, at 18, is the submode.
        const bool trigger = raw[s * plat::kRawSectorBytes + 18] & plat::kSubmodeTrigger;
        EXPECT_EQ(trigger, s == 1) << s;
    }
    // Sectors 2 and 3 are asked for but the file ends with sector 2. A raw read that does not fit
    // is refused whole, unlike the byte read above, which is shortened.
    EXPECT_EQ(plat::read_disc_file_raw(mpeg, 2, 2, raw), plat::CdStatus::out_of_range);
    EXPECT_EQ(plat::read_disc_file_raw(mpeg, 0, 3, std::span<std::uint8_t>(raw.data(), 100)), plat::CdStatus::bad_argument);
}

TEST_F(DriveTable, EjectedImageIsEmptyUntilCloseTray) {
    ASSERT_EQ(disctest::Mount(Layout(), 3), 3);
    plat::DiscFileInfo info;
    ASSERT_EQ(plat::find_disc_file("D:\\VCD\\INFO.VCD", info), plat::CdStatus::ok);
    // Kept to show that closing the tray counts as a new disc, even though the same image comes
    // back.
    const std::uint32_t serial = plat::drive_disc_serial(3);
    EXPECT_EQ(plat::drive_eject(3), plat::CdStatus::ok);
    plat::TrackRange range;
    EXPECT_EQ(plat::drive_track_range(3, range), plat::CdStatus::no_disc);
    plat::DiscFileInfo again;
    EXPECT_EQ(plat::find_disc_file("D:\\VCD\\INFO.VCD", again), plat::CdStatus::no_disc);
    EXPECT_EQ(plat::drive_close_tray(3), plat::CdStatus::ok);
    EXPECT_NE(plat::drive_disc_serial(3), serial);
    EXPECT_EQ(plat::drive_track_range(3, range), plat::CdStatus::ok);
    // What was found on the disc before it left the drive is not read from what came back.
    std::vector<std::uint8_t> buf(16);
    std::size_t n = 0;
    EXPECT_EQ(plat::read_disc_file(info, 0, buf, n), plat::CdStatus::disc_changed);
    // A fresh lookup after the tray has closed works again; only the old DiscFileInfo is out of
    // date.
    EXPECT_EQ(plat::find_disc_file("D:\\VCD\\INFO.VCD", again), plat::CdStatus::ok);
}

TEST_F(DriveTable, IsoSourceHasNoRawSectors) {
    DiscLayout layout = Layout();
    layout.raw = false;
    ASSERT_EQ(disctest::Mount(layout, 3), 3);
    EXPECT_TRUE(plat::drive_skips_raw_test(3));
    std::uint8_t raw[plat::kRawSectorBytes];
    // Sector 16 holds the ISO 9660 volume descriptor, so it does exist; the read fails because the
    // image has no raw form of it.
    EXPECT_EQ(plat::drive_read_raw_sector(3, 16, raw), plat::CdStatus::no_raw_sectors);
    plat::DiscFileInfo info;
    ASSERT_EQ(plat::find_disc_file("D:\\VCD\\BIG.DAT", info), plat::CdStatus::ok);
    std::vector<std::uint8_t> got(5000);
    std::size_t n = 0;
    ASSERT_EQ(plat::read_disc_file(info, 0, got, n), plat::CdStatus::ok);
    EXPECT_EQ(got, layout.files[1].data);
    ASSERT_EQ(plat::find_disc_file("D:\\MPEGAV\\AVSEQ01.DAT", info), plat::CdStatus::ok);
    // The lookup still finds the Form 2 file, since the directory is readable, but its 2324-byte
    // payloads do not fit in 2048-byte sectors, so reading it fails.
    EXPECT_EQ(plat::read_disc_file(info, 0, got, n), plat::CdStatus::no_raw_sectors);
}

// One thread reads raw sectors of the MPEG file while the other looks up and reads BIG.DAT, so
// directory reads, data reads and raw reads of one drive are interleaved.
TEST_F(DriveTable, TwoThreadsReadOneDrive) {
    const DiscLayout layout = Layout();
    ASSERT_EQ(disctest::Mount(layout, 3), 3);
    plat::DiscFileInfo mpeg, big;
    ASSERT_EQ(plat::find_disc_file("D:\\MPEGAV\\AVSEQ01.DAT", mpeg), plat::CdStatus::ok);
    ASSERT_EQ(plat::find_disc_file("D:\\VCD\\BIG.DAT", big), plat::CdStatus::ok);
    // Both threads count their failures here, and the total is checked once after the join.
    std::atomic<int> bad{0};
    std::thread worker([&] {
        std::vector<std::uint8_t> raw(plat::kRawSectorBytes);
        for (int i = 0; i < 2000; ++i)
            if (plat::read_disc_file_raw(mpeg, i % 3, 1, raw) != plat::CdStatus::ok) ++bad;
    });
    std::vector<std::uint8_t> got(5000);
    for (int i = 0; i < 500; ++i) {
        std::size_t n = 0;
        plat::DiscFileInfo info;
        if (plat::find_disc_file("D:\\VCD\\BIG.DAT", info) != plat::CdStatus::ok ||
            plat::read_disc_file(info, 0, got, n) != plat::CdStatus::ok || got != layout.files[1].data)
            ++bad;
    }
    worker.join();
    EXPECT_EQ(bad.load(), 0);
}

// mmio over a disc file and a native file: one table of reads and seeks for both.
class Mmio : public DriveTable {};

TEST_F(Mmio, ReadSeekAndStatOnDiscAndNativeFiles) {
    const DiscLayout layout = Layout();
    ASSERT_EQ(disctest::Mount(layout, 3), 3);
    const std::string native = (std::filesystem::temp_directory_path() / "vornet-mmio-test.dat").string();
    {
        // The inner block closes the stream, so all 5000 bytes are in the file before it is
        // measured and opened below.
        std::ofstream out(native, std::ios::binary);
        out.write(reinterpret_cast<const char*>(layout.files[1].data.data()), 5000);
    }
    for (const std::string& path : {std::string("D:\\VCD\\BIG.DAT"), native}) {
        SCOPED_TRACE(path);
        win::FILESTAT st;
        ASSERT_EQ(win::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 5000);
        EXPECT_EQ(st.st_mode, win::STAT_REGULAR);
        win::HMMIO h = win::mmioOpen(path.c_str(), nullptr, win::MMIO_READ | win::MMIO_ALLOCBUF);
        ASSERT_NE(h, 0);
        char buf[64];
        // Four bytes from 2046 straddle the sector boundary at 2048, two on each side.
        EXPECT_EQ(win::mmioSeek(h, 2046, SEEK_SET), 2046);
        EXPECT_EQ(win::mmioRead(h, buf, 4), 4);
        EXPECT_EQ(std::memcmp(buf, layout.files[1].data.data() + 2046, 4), 0);
        // A seek by zero from the current position reports it: 2046 + 4 = 2050.
        EXPECT_EQ(win::mmioSeek(h, 0, SEEK_CUR), 2050);
        EXPECT_EQ(win::mmioSeek(h, -10, SEEK_END), 4990);
        // Only 10 bytes are left after 4990, so the count is short; the next read, at the end,
        // gives 0.
        EXPECT_EQ(win::mmioRead(h, buf, 64), 10);
        EXPECT_EQ(win::mmioRead(h, buf, 64), 0);
        // Seeking past the end is allowed and gives the new position; reads there return 0, not an
        // error.
        EXPECT_EQ(win::mmioSeek(h, 100000, SEEK_SET), 100000);
        EXPECT_EQ(win::mmioRead(h, buf, 64), 0);
        // A negative target, an unknown origin and a negative length each give -1.
        EXPECT_EQ(win::mmioSeek(h, -1, SEEK_SET), -1);
        EXPECT_EQ(win::mmioSeek(h, 0, 7), -1);
        EXPECT_EQ(win::mmioRead(h, buf, -1), -1);
        EXPECT_EQ(win::mmioClose(h, 0), win::MMSYSERR_NOERROR);
        // Once closed, the handle is refused by a second close and by a read.
        EXPECT_EQ(win::mmioClose(h, 0), win::MMSYSERR_INVALHANDLE);
        EXPECT_EQ(win::mmioRead(h, buf, 4), -1);
    }
    std::filesystem::remove(native);
    win::FILESTAT st;
    EXPECT_EQ(win::stat("D:\\VCD", &st), 0);
    EXPECT_EQ(st.st_mode, win::STAT_DIRECTORY);
    EXPECT_EQ(win::stat("D:\\VCD\\NOPE", &st), -1);
    EXPECT_EQ(win::stat("", &st), -1);
    // Zero is the failed handle: a directory cannot be opened, nor can a disc file be opened for
    // writing.
    EXPECT_EQ(win::mmioOpen("D:\\VCD", nullptr, win::MMIO_READ), 0);
    EXPECT_EQ(win::mmioOpen("D:\\VCD\\BIG.DAT", nullptr, win::MMIO_WRITE), 0);
    // A Form 2 file reads as its 2324-byte payloads.
    win::HMMIO h = win::mmioOpen("d:/mpegav/avseq01.dat", nullptr, win::MMIO_READ);
    ASSERT_NE(h, 0);
    // Ten bytes more than the file holds, so the count shows that the read stops at 6972.
    std::vector<char> all(3 * 2324 + 10);
    EXPECT_EQ(win::mmioRead(h, all.data(), static_cast<win::LONG>(all.size())), 3 * 2324);
    EXPECT_EQ(std::memcmp(all.data(), layout.files[2].data.data(), 3 * 2324), 0);
    win::mmioClose(h, 0);
}

TEST_F(Mmio, ReadFailsOnceTheDiscHasGone) {
    ASSERT_EQ(disctest::Mount(Layout(), 3), 3);
    win::HMMIO h = win::mmioOpen("D:\\VCD\\BIG.DAT", nullptr, win::MMIO_READ);
    ASSERT_NE(h, 0);
    plat::drive_eject(3);
    char buf[4];
    // A missing disc gives -1, which keeps it apart from the 0 of a normal end of file.
    EXPECT_EQ(win::mmioRead(h, buf, 4), -1);
    plat::drive_close_tray(3);
    EXPECT_EQ(win::mmioRead(h, buf, 4), -1);  // another disc, as far as the handle knows
    win::mmioClose(h, 0);
}

}  // namespace
