// Sets of discs: the label of each fixture disc as vcd-info reads it, and the set found beside an
// image in a folder of other images, named anyhow, with candidates that claim a place they
// cannot have.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/cdrom.h"

namespace {

namespace fs = std::filesystem;

// With the variable unset, names resolve against the working directory, so "demo.cue" becomes
// "./demo.cue".
std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VORNET_FIXTURES");
    return std::string(dir ? dir : ".") + "/" + name;
}

// The exit status is dropped and a pipe that cannot be opened gives an empty string, the same as a
// command that prints nothing. Callers have to look for expected text in the result.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// The value after "NAME: " on a line of vcd-info's report.
std::string Field(const std::string& report, const std::string& name) {
    // The first match in the report wins. The blank in front and the colon behind keep a name from
    // matching inside a longer word.
    const std::size_t at = report.find(" " + name + ": ");
    if (at == std::string::npos) return "";
    // The 3 counts the blank before the name, the colon and the blank after it: for "album id", 8
    // characters long, the value starts 11 past the match.
    const std::size_t start = at + name.size() + 3;
    // On a last line without a newline, find gives npos and the length stays far beyond the text,
    // so substr stops at the end of the report.
    return report.substr(start, report.find('\n', start) - start);
}

class LabelAsVcdInfoReadsIt : public testing::TestWithParam<const char*> {};

TEST_P(LabelAsVcdInfoReadsIt, OfTheFixtureDisc) {
    const std::string cue = Fixture(GetParam());
    // The single quotes keep a path with blanks in one shell word. Standard error is discarded, so
    // a failing command shows up as missing text in the report.
    const std::string report = RunCommand("vcd-info --no-header -I --cue-file '" + cue + "' 2>/dev/null");
    // This has to stop the test before the fields are converted: Field returns "" for a missing
    // line, and std::stoi throws on that.
    ASSERT_NE(report.find("volume count"), std::string::npos) << "vcd-info read nothing of " << cue;
    plat::DiscLabel label;
    std::string error;
    ASSERT_TRUE(plat::read_disc_label(cue, label, error)) << error;
    std::string album = Field(report, "album id");  // `NAME'
    // Drops the opening and closing quote: `DEMO' has 6 characters, so 4 are kept from position 1.
    // The blanks that pad the name inside the quotes go next, since the label is expected without
    // them.
    album = album.substr(1, album.size() - 2);
    while (!album.empty() && album.back() == ' ') album.pop_back();
    EXPECT_EQ(label.album, album);
    EXPECT_EQ(label.volume_count, std::stoi(Field(report, "volume count")));
    EXPECT_EQ(label.volume_number, std::stoi(Field(report, "volume number")));
    // The blank at the start of the name is deliberate: Field adds one more, so the line must have
    // two blanks before "start".
    EXPECT_EQ((label.status_flags & 0x20) != 0, Field(report, " start lid #2") == "yes");
    EXPECT_EQ((label.status_flags & 0x40) != 0, Field(report, " start track #2") == "yes");
}

INSTANTIATE_TEST_SUITE_P(Discs, LabelAsVcdInfoReadsIt,
                         testing::Values("set_a1.cue", "set_a2.cue", "set_a3.cue", "demo.cue", "svcd.cue"));

// A folder of its own, with copies of fixture images under the names a user gives them.
class SetFolder : public testing::Test {
protected:
    // The process id keeps test programs running side by side out of each other's folder. Removing
    // first clears what an aborted run with the same id left, which would otherwise make copies
    // fail or add candidates to the set.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vornet-set-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A copy of fixture NAME.bin under `bin`, with a sheet `cue` naming it.
    std::string Copy(const std::string& fixture, const std::string& cue, const std::string& bin) {
        // copy_file throws when the target exists, so a test must give each copy a new .bin name.
        fs::copy_file(Fixture(fixture + ".bin"), dir / bin);
        std::ifstream in(Fixture(fixture + ".cue"));
        std::stringstream sheet;
        sheet << in.rdbuf();
        std::string text = sheet.str();
        // Swaps the first quoted string of the sheet, so the sheet must name its one .bin there.
        // In FILE "set_a1.bin" BINARY the quotes are at 5 and 16, and the 10 characters from 6 are
        // replaced.
        const std::size_t q1 = text.find('"'), q2 = text.find('"', q1 + 1);
        text.replace(q1 + 1, q2 - q1 - 1, bin);
        // The temporary stream closes at the end of this statement, so the sheet is complete on
        // disk before its path is returned.
        std::ofstream(dir / cue) << text;
        return (dir / cue).string();
    }
    // Overwrites bytes of the INFO file's sector in a copied .bin (its EDC is not checked here).
    void PatchInfo(const std::string& bin, const char* id, std::size_t offset, const std::vector<unsigned char>& bytes) {
        std::fstream f(dir / bin, std::ios::in | std::ios::out | std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // Offsets count from the first byte of the first match in the whole image. If the id is
        // missing, the assertion leaves this helper alone, and the calling test runs on with the
        // image unpatched.
        const std::size_t at = data.find(id);
        ASSERT_NE(at, std::string::npos);
        // The iterators read the buffer directly and set no end-of-file flag, so the stream can
        // still seek. The seek is also what lets a file stream go from reading to writing.
        f.seekp(static_cast<std::streamoff>(at + offset));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir;
};

TEST_F(SetFolder, IsFoundByAlbumAndNumberWhateverTheNames) {
    const std::string one = Copy("set_a1", "Holiday (Disc 1).cue", "Holiday (Disc 1).bin");
    const std::string two = Copy("set_a2", "HOLIDAY_CD2.cue", "b.bin");
    const std::string three = Copy("set_a3", "c.cue", "c.bin");
    Copy("demo", "other film.cue", "other film.bin");
    plat::DiscLabel own;
    std::string error;
    ASSERT_TRUE(plat::read_disc_label(two, own, error)) << error;
    std::vector<std::string> notes;
    // The disc asked about is left out of its own set: disc 2 gets discs 1 and 3, in order of
    // number. The demo disc belongs to another album and must not even cause a note.
    const std::vector<plat::SetVolume> set = plat::disc_set_beside(two, own, notes);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].volume, 1);
    EXPECT_EQ(set[0].path, one);
    EXPECT_EQ(set[1].volume, 3);
    EXPECT_EQ(set[1].path, three);
    // The message is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(notes.empty()) << notes.front();
}

TEST_F(SetFolder, LeavesOutWhatCannotBeADiscOfTheSet) {
    const std::string one = Copy("set_a1", "a.cue", "a.bin");
    Copy("set_a2", "b.cue", "b.bin");
    Copy("set_a2", "b again.cue", "b again.bin");                 // a second disc 2
    Copy("set_a3", "count.cue", "count.bin");
    PatchInfo("count.bin", "VIDEO_CD", 26, {0, 0});                 // a count of 0
    Copy("set_a3", "above.cue", "above.bin");
    PatchInfo("above.bin", "VIDEO_CD", 28, {0, 7});                 // disc 7 of 3
    Copy("svcd", "super.cue", "super.bin");                         // the album, but a Super Video CD
    // The album field is 16 bytes from offset 10: ten characters and six zeros, ending where the
    // volume count starts at 26.
    PatchInfo("super.bin", "SUPERVCD", 10, {'V', 'O', 'R', 'N', 'E', 'T', ' ', 'S', 'E', 'T', 0, 0, 0, 0, 0, 0});
    // Count 3 and number 3, high byte first, make the label fit the set, so the kind of disc is
    // the one reason left to refuse it.
    PatchInfo("super.bin", "SUPERVCD", 26, {0, 3, 0, 3});
    std::ofstream(dir / "broken.cue") << "FILE \"gone.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";

    plat::DiscLabel own;
    std::string error;
    ASSERT_TRUE(plat::read_disc_label(one, own, error)) << error;
    std::vector<std::string> notes;
    const std::vector<plat::SetVolume> set = plat::disc_set_beside(one, own, notes);
    // Nothing is left for disc 3: one candidate has a count of 0, one calls itself disc 7 and one
    // is a Super Video CD.
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].volume, 2);
    // A blank sorts before a full stop, so "b again.cue" wins over "b.cue", which gets a note
    // instead.
    EXPECT_EQ(set[0].path, (dir / "b again.cue").string());  // the name that sorts first
    std::string all;
    // Joined into one text, the notes can be checked without depending on their order.
    for (const std::string& n : notes) all += n + "\n";
    EXPECT_NE(all.find("b.cue is disc 2 as"), std::string::npos) << all;
    EXPECT_NE(all.find("count.cue says it is disc 3 of 0"), std::string::npos) << all;
    EXPECT_NE(all.find("above.cue says it is disc 7 of 3"), std::string::npos) << all;
    EXPECT_NE(all.find("super.cue is of the same album but a Super Video CD"), std::string::npos) << all;
    EXPECT_NE(all.find("broken.cue"), std::string::npos) << all;
}

TEST_F(SetFolder, IsEmptyForADiscAlone) {
    const std::string demo = Copy("demo", "demo.cue", "demo.bin");
    Copy("set_a2", "b.cue", "b.bin");
    plat::DiscLabel own;
    std::string error;
    ASSERT_TRUE(plat::read_disc_label(demo, own, error)) << error;
    EXPECT_EQ(own.volume_count, 1);
    std::vector<std::string> notes;
    // A volume count of 1 means no set, although another disc's image lies in the same folder.
    EXPECT_TRUE(plat::disc_set_beside(demo, own, notes).empty());
}

}  // namespace
