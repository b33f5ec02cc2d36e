// The settings files and the driver keys in them: a folder that cannot be written, several
// programs writing one file, a section crowded with other keys, a program directory of any
// length. In each, the player's own MPEG driver is found and opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/state.h"
#include "media/media.h"
#include "platform/backends/headless/headless.h"
#include "platform/devices/mpeg/snapshot.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

// Gives the tests a player in its reset state with one hidden-style plain window, and undoes what
// they change in the process: the working directory, the module path and the open device. Tests
// that need the driver call InstallProgram first, so that there is a program directory to find it
// in, then StartAndOpenTheDriver, which can run several times in one test if mcidrv is closed in
// between.
class SettingsTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ResetPlayerState();
        char cwd[4096];
        // Kept because a test may change the working directory, which belongs to the whole process
        // and would carry over into the next test.
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd = cwd;
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "panel";
        RegisterClass(&wc);
        panel = CreateWindow("panel", "VCD Vornet", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, 0, nullptr);
        hWND_panel = panel;
    }
    void TearDown() override {
        // The result is ignored: many tests reach this point with no device open under the alias.
        mciSendString("close mcidrv ", nullptr, 0, 0);
        ASSERT_EQ(::chdir(saved_cwd.c_str()), 0);
        plat::set_module_path("");
        ResetPlayerState();
        PlatformTest::TearDown();
    }
    // The program and its driver files in `dir`, as the build puts them there.
    void InstallProgram(const std::string& dir) {
        // The driver files hold only a word, as the tests need them to exist and be found. The
        // module path names a program in the same directory; that program file itself is not made.
        std::filesystem::create_directories(dir);
        vtest::write_file(dir + "/TAVEN32.DRV", "driver");
        vtest::write_file(dir + "/TAVEN.DRV", "driver");
        plat::set_module_path(dir + "/vornet");
    }
    // The start as the program makes it, then the opening of a file's driver.
    void StartAndOpenTheDriver() {
        // A null value deletes the key. Both keys go first, so a driver found below cannot be owed
        // to keys left by an earlier round.
        WritePrivateProfileString("MCI", "DODEdevav", nullptr, "system.ini");
        WritePrivateProfileString("MCI", "DUZIRadade", nullptr, "system.ini");
        CheckCommandLineWords(panel, {});
        EXPECT_EQ(Direct_Driver, 1);
        // 1 means the driver opened; on a failure the trace is printed with it. An open that
        // succeeds only after an error box fails the next check.
        EXPECT_EQ(OpenMCIDriver(panel, 13), 1) << plat::trace_text();
        EXPECT_EQ(plat::headless::boxes().size(), 0u);
    }
    std::string saved_cwd;
    HWND panel = 0;
};

TEST_F(SettingsTest, AFolderThatCannotBeWrittenKeepsTheDriverKeysForTheRun) {
    InstallProgram(windir + "/program");
    vtest::write_file(windir + "/a-file", "");
    struct Case {
        std::string folder, reason;
    };
    // Two ways for the folder to be impossible: its parent is a regular file, which gives ENOTDIR,
    // or it would lie in /proc, where nobody can make a folder, which gives ENOENT. Neither
    // depends on permissions, so the test holds for root too.
    for (const Case& c : {Case{windir + "/a-file/vornet", "Not a directory"},
                          Case{"/proc/vornet-settings", "No such file or directory"}}) {
        SCOPED_TRACE(c.folder);
        // Starts each case as a fresh run. The line on stderr is expected again in the second
        // case, though within one case it comes only once.
        plat::reset_platform();
        setenv("VORNET_WINDIR", c.folder.c_str(), 1);
        ::testing::internal::CaptureStderr();
        StartAndOpenTheDriver();
        // The keys wait in memory; the exit deletes them there as well.
        WritePrivateProfileString("MCI", "DODEdevav", nullptr, "system.ini");
        char value[64];
        // "gone" is the default, returned only if the key is absent, so it shows that the deletion
        // worked on the copy in memory.
        GetPrivateProfileString("MCI", "DODEdevav", "gone", value, sizeof value, "system.ini");
        EXPECT_STREQ(value, "gone");
        // The whole of stderr is compared: several writes fail during the start, the open and the
        // exit, yet there must be exactly one line.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "vornet: cannot write " + c.folder + "/system.ini: " + c.reason +
                      "; its settings are kept for this run only\n");
        // Frees the alias, which the next case opens again.
        mciSendString("close mcidrv ", nullptr, 0, 0);
    }
}

TEST_F(SettingsTest, AFolderThatCannotBeMadeIsReportedWithTheFirstError) {
    // What the system says to the first step (a read-only or a kernel filesystem): that reason,
    // not what the later steps meet in a folder that is not there.
    const std::string folder = "/sys/vornet-settings";
    errno = 0;
    // The test makes the same first step itself to learn this system's reason, since it differs
    // between machines. The text is taken at once, before another call can change errno.
    ASSERT_NE(::mkdir(folder.c_str(), 0755), 0);
    const std::string reason = std::strerror(errno);
    setenv("VORNET_WINDIR", folder.c_str(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("MCI", "key", "value", "system.ini"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vornet: cannot write " + folder + "/system.ini: " + reason + "; its settings are kept for this run only\n");
}

TEST_F(SettingsTest, AProfileThatIsALinkIsWrittenWhereItLeads) {
    namespace fs = std::filesystem;
    // Beside windir, not inside it, so the relative link below can climb out: with windir /tmp/w
    // the link reads ../w-dotfiles/vornet/system.ini and leads to
    // /tmp/w-dotfiles/vornet/system.ini.
    const std::string dotfiles = windir + "-dotfiles";
    fs::create_directories(dotfiles + "/vornet");
    struct Case {
        const char* what;
        std::string link_to;  // as written in the link
        std::string target;   // the file it leads to
    };
    // The [Position] entry belongs to nobody here; it must outlive every write and deletion made
    // through the links, which the check after the loop proves.
    vtest::write_file(dotfiles + "/vornet/quillon.ini", "[Position]\r\nx=7\r\n");
    fs::create_symlink(dotfiles + "/vornet/quillon.ini", windir + "/middle.ini");
    for (const Case& c : {Case{"a link to a file", dotfiles + "/vornet/quillon.ini", dotfiles + "/vornet/quillon.ini"},
                          Case{"a relative link to a file not made yet", "../" + fs::path(dotfiles).filename().string() +
                                                                             "/vornet/system.ini",
                               dotfiles + "/vornet/system.ini"},
                          Case{"a link to a link", "middle.ini", dotfiles + "/vornet/quillon.ini"}}) {
        SCOPED_TRACE(c.what);
        const std::string link = windir + "/linked.ini";
        // Removes the link, not the file it leads to. Without this the next create_symlink would
        // throw, as the name would be taken.
        fs::remove(link);
        fs::create_symlink(c.link_to, link);
        EXPECT_TRUE(WritePrivateProfileString("MCI", "key", "value", "linked.ini"));
        // A writer that replaces the file by renaming a new one over it would turn the link into a
        // plain file, so both links are checked after the write.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_symlink(windir + "/middle.ini"));
        char value[16];
        GetPrivateProfileString("MCI", "key", "", value, sizeof value, "linked.ini");
        EXPECT_STREQ(value, "value");
        // Reads the target directly, not through the link, to show where the text landed.
        EXPECT_NE(vtest::read_file(c.target).find("key=value\r\n"), std::string::npos);
        // Deleting the key also clears the ground for the third case, which ends in the same file
        // as the first and must not find its key there.
        EXPECT_TRUE(WritePrivateProfileString("MCI", "key", nullptr, "linked.ini"));
        EXPECT_EQ(vtest::read_file(c.target).find("key="), std::string::npos);
        // No temporary file is left beside either.
        for (const std::string& dir : {windir, dotfiles + "/vornet"})
            for (const auto& e : fs::directory_iterator(dir))
                EXPECT_EQ(e.path().filename().string().find(".ini."), std::string::npos) << e.path();
    }
    EXPECT_NE(vtest::read_file(dotfiles + "/vornet/quillon.ini").find("x=7"), std::string::npos);

    // Links that lead round cannot be written: the reason, and the link stays.
    fs::create_symlink("loop-b.ini", windir + "/loop-a.ini");
    fs::create_symlink("loop-a.ini", windir + "/loop-b.ini");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("MCI", "key", "value", "loop-a.ini"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vornet: cannot write " + windir + "/loop-a.ini: " +
                                                            std::strerror(ELOOP) +
                                                            "; its settings are kept for this run only\n");
    EXPECT_TRUE(fs::is_symlink(windir + "/loop-a.ini"));
    fs::remove_all(dotfiles);
}

TEST_F(SettingsTest, RelativeFoldersAreTheStartFoldersOnes) {
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = std::getenv("VORNET_WINDIR") ? std::getenv("VORNET_WINDIR") : "";
    ASSERT_EQ(::chdir(windir.c_str()), 0);
    setenv("VORNET_WINDIR", "settings/vornet", 1);
    setenv("XDG_PICTURES_DIR", "captures", 1);
    // Must come before the move to "/": it ties the relative names to the folder current now.
    // Resolved later, settings/vornet would mean /settings/vornet.
    plat::resolve_start_folders();
    // The player moves to its program directory; the folders stay where the user meant them.
    ASSERT_EQ(::chdir("/"), 0);
    EXPECT_EQ(plat::windows_directory(), windir + "/settings/vornet");
    EXPECT_EQ(plat::mpeg::pictures_directory(), windir + "/captures");
    EXPECT_TRUE(WritePrivateProfileString("MCI", "key", "value", "system.ini"));
    // Nothing made this folder beforehand, so the write has to create both of its levels.
    EXPECT_TRUE(std::filesystem::exists(windir + "/settings/vornet/system.ini"));
    // Full paths stay as they are.
    setenv("XDG_PICTURES_DIR", "/srv/pictures", 1);
    plat::resolve_start_folders();
    EXPECT_EQ(plat::mpeg::pictures_directory(), "/srv/pictures");
    unsetenv("XDG_PICTURES_DIR");
    setenv("VORNET_WINDIR", saved.c_str(), 1);
}

// Each writer adds 30 keys of its own, 120 in all, split over two sections: writer 2 puts w2k7 in
// Odd and w2k8 in Even. A writer that read the file, then saved it over another's newer version
// would drop keys.
TEST_F(SettingsTest, ProgramsWritingOneProfileLoseNothing) {
    constexpr int kWriters = 4, kKeys = 30;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                const std::string section = k % 2 ? "Odd" : "Even", key = "w" + std::to_string(w) + "k" + std::to_string(k);
                // The write stands before && so that it still runs after an earlier one has
                // failed.
                ok = WritePrivateProfileString(section.c_str(), key.c_str(), "1", "shared.ini") && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    // Waiting starts only after all the writers are forked, so that they can overlap.
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> lost;
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k) {
            const std::string section = k % 2 ? "Odd" : "Even", key = "w" + std::to_string(w) + "k" + std::to_string(k);
            // A missing key reads as the default 0, so it counts as lost.
            if (GetPrivateProfileInt(section.c_str(), key.c_str(), 0, "shared.ini") != 1) lost.push_back(key);
        }
    EXPECT_EQ(lost, std::vector<std::string>{});
    // No temporary file is left beside it.
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(windir)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"shared.ini"});
}

TEST_F(SettingsTest, ACopyWhoseDriverKeysAnotherCopyDeletedFindsItsDriverAgain) {
    InstallProgram(windir + "/program");
    StartAndOpenTheDriver();
    mciSendString("close mcidrv ", nullptr, 0, 0);
    // Another copy on the same settings folder ends: its exit deletes the keys both rely on.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        WritePrivateProfileString("MCI", "DODEdevav", nullptr, "system.ini");
        WritePrivateProfileString("MCI", "DUZIRadade", nullptr, "system.ini");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    char value[512];
    GetPrivateProfileString("MCI", "DUZIRadade", "", value, sizeof value, "system.ini");
    // Confirms that the keys are gone as this process sees them, before the opens that must bring
    // them back.
    ASSERT_STREQ(value, "");
    // Drops the lines of the first open, so the message looked for below comes from what follows.
    plat::trace_clear();
    // Both kinds of open install the keys again and find the driver, with no box.
    for (const int16_t kind : {int16_t{13}, int16_t{0}}) {
        SCOPED_TRACE(kind);
        if (kind == 0) {
            mciSendString("close mcidrv ", nullptr, 0, 0);
            // The first round has put the keys back, so one is deleted again to give the second
            // kind something to repair.
            WritePrivateProfileString("MCI", "DODEdevav", nullptr, "system.ini");
        }
        EXPECT_EQ(OpenMCIDriver(panel, kind), 1) << plat::trace_text();
        EXPECT_EQ(plat::headless::boxes().size(), 0u);
        EXPECT_NE(plat::trace_text().find("  the driver keys are gone from system.ini ->install them again\n"),
                  std::string::npos);
    }
    GetPrivateProfileString("MCI", "DUZIRadade", "", value, sizeof value, "system.ini");
    EXPECT_STRNE(value, "");
}

TEST_F(SettingsTest, ThePlayersDriverKeysAreFoundWhateverElseTheSectionHolds) {
    InstallProgram(windir + "/program");
    struct Case {
        const char* what;
        std::string before;
    };
    std::string hundreds;
    // From device0=driver0.drv to device399=driver399.drv, this makes 9,380 characters, so a small
    // fixed buffer for the section would not hold it.
    for (int i = 0; i < 400; ++i) hundreds += "device" + std::to_string(i) + "=driver" + std::to_string(i) + ".drv\n";
    for (const Case& c : {Case{"a key of 2,000 characters", std::string(2000, 'k') + "=long.drv\n"},
                          Case{"four hundred keys", hundreds},
                          Case{"both", std::string(5000, 'z') + "=x\n" + hundreds}}) {
        SCOPED_TRACE(c.what);
        mciSendString("close mcidrv ", nullptr, 0, 0);
        // Replaces the whole file, with the crowd ahead of anything the start adds to the section.
        vtest::write_file(windir + "/system.ini", "[MCI]\n" + c.before);
        StartAndOpenTheDriver();
    }
}

TEST_F(SettingsTest, AProgramDirectoryOfAnyLengthFindsItsDriver) {
    // 255 and 256 stand on either side of a common buffer limit; the others go far past it.
    for (std::size_t length : {255u, 256u, 600u, 3000u}) {
        SCOPED_TRACE(length);
        mciSendString("close mcidrv ", nullptr, 0, 0);
        std::string dir = windir + "/p";
        while (dir.size() < length) dir += "/" + std::string(std::min<std::size_t>(200, length - dir.size()), 'd');
        // The last piece overshoots by one, as its slash is not counted. With a windir of 20
        // characters and length 255, dir grows from 22 to 223 to 256 and is cut to 255. Pieces of
        // 200 stay within the usual limit for one file name.
        dir.resize(length);
        // If only one character was missing, the cut leaves a slash at the end; a letter there
        // keeps the length and gives the last folder a name.
        if (dir.back() == '/') dir.back() = 'e';
        InstallProgram(dir);
        StartAndOpenTheDriver();
        // Compared whole, so a path cut short is caught even if the driver opened.
        EXPECT_EQ(std::string(Program_Directory), dir);
    }
}

}  // namespace
