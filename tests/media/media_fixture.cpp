/*
 * Gives the media tests a small world of their own: a scripted MCI driver, a visible panel window
 * and a program folder under the test's Windows directory. SetUp resets the global player state,
 * builds these and enters the folder; TearDown undoes this and returns to the directory it started
 * from. In between, a test writes system.ini, scripts the driver's product name or mounts a disc,
 * then calls the player code and reads back the results. Two free functions split text into lines
 * and turn it into names for test cases.
 */
#include "tests/media/media_fixture.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "app/app.h"
#include "app/state.h"
#include "platform/trace.h"
#include "disc/disc.h"
#include "platform/cdrom.h"
#include "tests/disc/disc_test_util.h"

namespace vtest {
namespace {

win::LRESULT TestPanelProc(win::HWND hWnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace

void MediaTest::SetUp() {
    PlatformTest::SetUp();
    // Has to be taken before the chdir below, as TearDown goes back to it.
    saved_cwd_ = current_directory();
    plat::unmount_all();
    ResetPlayerState();
    mci_ = std::make_unique<ScriptedMci>();

    win::WNDCLASS wc;
    wc.lpfnWndProc = TestPanelProc;
    wc.lpszClassName = "Media Test Panel";
    // The class must be registered before CreateWindow can find it by name.
    win::RegisterClass(&wc);
    hInst = 1;
    panel = win::CreateWindow("Media Test Panel", "VCD Vornet", win::WS_POPUP, 50, 60, 442, 100, 0, 0, hInst, nullptr);
    win::ShowWindow(panel, win::SW_SHOW);
    hWND_panel = panel;
    InitVideoWindowClass(panel);

    program_dir = make_dir("program");
    // The module path, Program_Directory and the current directory all start out as the same
    // folder; a test that changes directory moves only the last.
    set_program_directory(program_dir);
    std::strcpy(Program_Directory, program_dir.c_str());
    ASSERT_EQ(::chdir(program_dir.c_str()), 0);
    // Comes last, so that tests can compare the whole trace without anything written during the
    // setup.
    clear_trace();
}

void MediaTest::TearDown() {
    mci_.reset();
    ResetDiscState();
    plat::unmount_all();
    SetStartDirectory(nullptr);
    plat::set_module_path("");
    // Reports without leaving the function, so the base class still gets its TearDown, which an
    // ASSERT would skip.
    if (::chdir(saved_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_cwd_;
    PlatformTest::TearDown();
}

void MediaTest::write_system_ini(const std::string& text) { write_file(windir + "/system.ini", text); }

std::string MediaTest::system_ini() const { return read_file(windir + "/system.ini"); }

std::string MediaTest::make_dir(const std::string& name) {
    const std::string dir = windir + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
}

std::string MediaTest::make_file(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, "");
    return path;
}

// The module path names the program's file and not its folder, hence the added name.
void MediaTest::set_program_directory(const std::string& dir) { plat::set_module_path(dir + "/vornet"); }

std::string MediaTest::current_directory() {
    char buf[4096];
    // getcwd returns null on failure, which becomes an empty string.
    return ::getcwd(buf, sizeof buf) ? buf : "";
}

// Answers the product query only; how an open ends is scripted separately.
void MediaTest::accept_driver(const std::string& product) { mci().on("info mcidrv product", product); }

void MediaTest::insert_vcd20() {
    disctest::DiscLayout layout = disctest::VideoCD(disctest::PlayList({2}));
    layout.files.emplace_back("MPEGAV/AVSEQ01.DAT", std::vector<std::uint8_t>(2324 * 4, 0), true);
    // The disc has to be mounted before InitDiscAccess looks for it. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ(disctest::Mount(layout, 3), 3);
    ASSERT_EQ(InitDiscAccess(), 1);
}

// Empty lines in the middle are kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and
// "b". A last line without a newline counts too.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Each run of other characters becomes one underscore, with none at either end: "Player 2.1 for"
// gives "Player_2_1_for".
std::string case_name(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "empty" : out;
}

}  // namespace vtest
