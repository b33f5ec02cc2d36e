// The launcher's side of the program: the Linux command line, and where an installed program
// finds its own files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "panel/panel.h"
#include "panel/skin.h"
#include "platform/desktop/program_files.h"
#include "platform/trace.h"

namespace {

namespace fs = std::filesystem;

// ----- options ----------------------------------------------------------------------------------

struct ArgsCase {
    std::vector<std::string> args;  // after the program name
    // The result expected from ParseLaunchArguments. When it is false, the error text is compared
    // and the fields between are ignored.
    bool ok;
    // The sources in the order given on the command line. The defaults from here on let a row stop
    // at the last field it cares about.
    std::vector<std::string> cd = {};
    std::vector<std::string> words = {};
    std::string disc_info = "";
    bool help = false, version = false;
    std::string error = "";
};

// Rows are filled by position, so a new field belongs at the end of ArgsCase; anywhere else it
// would shift the values of the existing rows. An empty command line is valid and leaves every
// field of the request empty.
const ArgsCase kArgsCases[] = {
    {{}, true, {}, {}},
    {{"clip.mpg"}, true, {}, {"clip.mpg"}},
    {{"--cd", "a.cue", "VIDEOCD"}, true, {"a.cue"}, {"VIDEOCD"}},
    {{"--cd=a.cue", "VIDEOCD"}, true, {"a.cue"}, {"VIDEOCD"}},
    {{"--cd=a.cue", "--cd", "/dev/sr0", "VIDEOCD1"}, true, {"a.cue", "/dev/sr0"}, {"VIDEOCD1"}},
    // Options after the words count too; the words keep their order.
    {{"VIDEOCD", "1", "--cd=a.cue"}, true, {"a.cue"}, {"VIDEOCD", "1"}},
    // An image alone is short for --cd IMAGE VIDEOCD; after another word it is only a word.
    {{"disc.CUE"}, true, {"disc.CUE"}, {"VIDEOCD"}},
    {{"VIDEOCD1", "disc.cue"}, true, {}, {"VIDEOCD1", "disc.cue"}},
    {{"rip.ccd"}, true, {"rip.ccd"}, {"VIDEOCD"}},
    {{"rip.IMG"}, true, {"rip.IMG"}, {"VIDEOCD"}},
    {{"rip.mds"}, true, {"rip.mds"}, {"VIDEOCD"}},
    {{"rip.mdf"}, true, {"rip.mdf"}, {"VIDEOCD"}},
    // So is a folder (where the desktop mounted a disc; the drive table says when it is none).
    {{"/"}, true, {"/"}, {"VIDEOCD"}},
    // "--" ends the options: a name that starts with a dash is a name.
    {{"--", "--cd", "-x.mpg"}, true, {}, {"--cd", "-x.mpg"}},
    {{"one clip.mpg"}, true, {}, {"one clip.mpg"}},
    {{"--disc-info", "d.cue"}, true, {}, {}, "d.cue"},
    {{"--disc-info=d.cue"}, true, {}, {}, "d.cue"},
    {{"-h"}, true, {}, {}, "", true},
    {{"--help"}, true, {}, {}, "", true},
    {{"--version"}, true, {}, {}, "", false, true},
    {{"-V"}, true, {}, {}, "", false, true},
    {{"--bogus"}, false, {}, {}, "", false, false, "unknown option --bogus"},
    {{"--bogus=1", "clip.mpg"}, false, {}, {}, "", false, false, "unknown option --bogus"},
    {{"-x"}, false, {}, {}, "", false, false, "unknown option -x"},
    {{"--help=yes"}, false, {}, {}, "", false, false, "option --help takes no value"},
    {{"--cd"}, false, {}, {}, "", false, false, "option --cd needs a source (a disc image or a device)"},
    {{"--cd="}, false, {}, {}, "", false, false,
     "option --cd needs a source (a disc image or a device), not an empty name"},
    {{"--disc-info", ""}, false, {}, {}, "", false, false,
     "option --disc-info needs a source (a disc image or a device), not an empty name"},
    {{"--disc-info"}, false, {}, {}, "", false, false,
     "option --disc-info needs a source (a disc image or a device)"},
};

// Builds an argument list for each row as main would receive it, parses it, and compares either
// the whole request or the error text. The command line is attached to every failure through
// SCOPED_TRACE.
TEST(LaunchArguments, TableOfCommandLines) {
    for (const ArgsCase& c : kArgsCases) {
        // Owns the characters that argv points to. It has to be complete before the pointers are
        // taken, since a growing vector moves its strings.
        std::vector<std::string> storage = {"vornet"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        // Compares the pointers themselves, not the texts. A parser that sorts options ahead of
        // words, as getopt_long does by default, would be noticed even though every string is
        // unchanged.
        const std::vector<char*> before = argv;
        std::string where;
        for (const std::string& a : c.args) where += " " + a;
        SCOPED_TRACE("vornet" + where);

        LaunchRequest r;
        std::string error;
        const bool ok = ParseLaunchArguments(static_cast<int>(argv.size()), argv.data(), r, error);
        EXPECT_EQ(argv, before) << "the caller's arguments stay in their order";
        // Ends the whole test on a mismatch, so the rows after it are not run; the fields below
        // mean little when success and failure are mixed up.
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_EQ(error, c.error);
            // The message has to be a single line without a line end of its own.
            EXPECT_EQ(error.find('\n'), std::string::npos);
            // Nothing is checked in the request after a failure, so its contents are not part of
            // the contract.
            continue;
        }
        EXPECT_EQ(r.cd_sources, c.cd);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(r.disc_info, c.disc_info);
        EXPECT_EQ(r.help, c.help);
        EXPECT_EQ(r.version, c.version);
    }
}

// ----- the program directory --------------------------------------------------------------------

class ProgramFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vornet-programfiles-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "usr/share/vornet");
    }
    void TearDown() override { fs::remove_all(root); }
    // The parent folder has to exist already, as the stream does not create it and a failed write
    // is not reported.
    void touch(const fs::path& p) { std::ofstream(p) << "driver\n"; }
    fs::path root;
};

TEST_F(ProgramFiles, TheFolderThatHoldsTheDriverFilesIsTheProgramDirectory) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // relative to root
        const char* expected;            // the module path, relative to root
    };
    // The program's own folder comes first, so the first row stays with usr/bin although the data
    // directory has the file too. When the data directory answers, the result is that folder plus
    // the program's name, usr/share/vornet/vornet, a path that need not exist.
    const Case cases[] = {
        {"build tree: the files next to the program", {"usr/bin/TAVEN32.DRV", "usr/share/vornet/TAVEN32.DRV"},
         "usr/bin/vornet"},
        {"installed: the data directory answers", {"usr/share/vornet/TAVEN32.DRV", "usr/share/vornet/TAVEN.DRV"},
         "usr/share/vornet/vornet"},
        {"installed with the 16-bit file only", {"usr/share/vornet/TAVEN.DRV"}, "usr/share/vornet/vornet"},
        {"nowhere: the program's own path stays", {}, "usr/bin/vornet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied for every row, so that driver files from the row before cannot
        // answer.
        fs::remove_all(root / "usr/bin");
        fs::remove_all(root / "usr/share/vornet");
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "usr/share/vornet");
        for (const char* f : c.files) touch(root / f);
        const std::string exe = (root / "usr/bin/vornet").string();
        // The first data directory does not exist, which shows that the search passes over a
        // missing folder and goes on to the next.
        const std::vector<std::string> data = {(root / "usr/missing").string(), (root / "usr/share/vornet").string()};
        EXPECT_EQ(plat::program_module_path(exe, data), (root / c.expected).string());
    }
    // A folder named like a driver file does not count.
    fs::create_directories(root / "usr/bin/TAVEN32.DRV");
    // The last row of the table leaves usr/bin without files, so the folder just made is the one
    // thing there with a driver's name. A row added at the end must keep it that way.
    EXPECT_FALSE(plat::holds_driver_files((root / "usr/bin").string()));
}

// The installed hinttext.txt holds the built-in texts: reading it changes none of them.
TEST(DefaultHintText, TheInstalledFileHoldsTheBuiltInTexts) {
    // Other tests may have changed the global table, so the built-in texts are restored before
    // they are copied.
    ResetSkinState();
    std::vector<std::string> builtin;
    // Button ids start at 1 while the copy starts at 0, so the text of a button and column is
    // found at (id - 1) * HINT_COLUMNS + column. Button 2, column 0 is at index HINT_COLUMNS.
    for (int id = 1; id <= BUTTON_COUNT; ++id)
        for (int column = 0; column < HINT_COLUMNS; ++column) builtin.push_back(Hint_Table[id][column]);

    const std::string data_dir = std::string(std::getenv("VORNET_SOURCE_DIR")) + "/data";
    std::ifstream in(data_dir + "/hinttext.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Checked before the load, because a missing or extra line would shift the records and bury
    // the cause under many mismatches.
    ASSERT_EQ(lines.size(), builtin.size()) << "one line for every button and column";

    // Each record changed from a marker to its line shows the file reaches it.
    for (int id = 1; id <= BUTTON_COUNT; ++id)
        for (int column = 0; column < HINT_COLUMNS; ++column) std::snprintf(Hint_Table[id][column], HINT_LENGTH, "#");
    // LoadHintText is given a bare file name, so the module path is pointed into the data
    // directory for the time of the load.
    plat::set_module_path(data_dir + "/vornet");
    LoadHintText("hinttext.txt");
    plat::set_module_path("");
    for (int id = 1; id <= BUTTON_COUNT; ++id)
        for (int column = 0; column < HINT_COLUMNS; ++column)
            EXPECT_EQ(Hint_Table[id][column], builtin[(id - 1) * HINT_COLUMNS + column]) << "button " << id << " column " << column;
    // Puts the global table back for the tests that run after this one.
    ResetSkinState();
}

}  // namespace
