// Scenario runs of the whole player on the headless backend, the scripted MCI device and the
// virtual clock, held against golden traces: a file played with every button and every key, a
// whole disc, the playback-control walks of the fixture discs, and the error paths. Whatever a
// change to the player's inside does, these runs must stay exactly as recorded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"
#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"
#include "platform/host.h"
#include "platform/mci_device.h"
#include "platform/trace.h"
#include "tests/golden/golden_log.h"
#include "tests/support/platform_test.h"
#include "tests/support/scripted_mci.h"

using namespace win;

namespace {

// Drives the player through mouse clicks, keys, posted MCI notifications, timers and command-line
// words, and compares the text recorded on the way with one golden file per test. The Golden
// fixture resets the global state, scripts the device's answers and creates the panel. Each test
// is then a chain of Step calls: a heading goes into the log, the action runs, and pending
// messages are handled before the next heading. Steps build on the state left by the ones before
// them, so moving, adding or dropping one also changes what later steps record. EXPECT_GOLDEN at
// the end does the comparison.
struct Point {
    int x, y;
};
// Client points of the panel's buttons.
constexpr Point Eject{30, 20}, Power{30, 50}, Minimize{30, 80}, Config{80, 45}, Repeat{117, 45}, Restart{155, 45},
    About{188, 45}, AudioChannel{70, 80}, VolumeDown{100, 80}, Mute{150, 80}, VolumeUp{190, 80},
    OpenCDROM{235, 50}, OpenFile{235, 77}, Stop{300, 12}, Play{300, 50}, Pause{300, 82}, FB{270, 35},
    FF{330, 35}, Previous{270, 60}, Next{330, 60}, Capture{370, 84}, Full{418, 84}, Background{100, 95};
// Digits 1 to 9 form a grid three wide that starts at (370, 18), with 24 between columns and 22
// between rows; 0 has a place of its own below it. Digit(6) has column 5 % 3 = 2 and row 5 / 3 =
// 1, which gives (418, 40). The argument is expected to lie in 0 to 9.
constexpr Point Digit(int d) { return d == 0 ? Point{393, 84} : Point{370 + 24 * ((d - 1) % 3), 18 + 22 * ((d - 1) / 3)}; }

// Gives the letter back unchanged. It marks an entry of the key table as a Ctrl combination for
// the reader; the Ctrl state itself travels in the entry's separate ctrl flag.
char Ctrl(char letter) { return letter; }

// Closes the dialog that is open when the timer fires (the About box), with Enter.
void CloseActiveDialog(HWND, UINT, UINT id, DWORD) {
    // A timer goes on firing until it is killed, so it is stopped before the key is sent;
    // otherwise Enter would be typed again every 100 ms into whatever window is active by then.
    // The id is taken from the callback's argument because the caller keeps none.
    KillTimer(0, id);
    plat::headless::type(GetActiveWindow(), '\r');
}

// A drive of the set's discs, as a person at it: the tray goes out when the player ejects, and
// the timers of the test put a disc in.
class ChangerDrive : public plat::DriveSource {
public:
    // The position in the list becomes the slot number that insert() takes. An image that cannot
    // be opened fails the test but still takes up its slot, so the discs after it keep their
    // numbers.
    explicit ChangerDrive(std::vector<std::string> images) {
        for (const std::string& image : images) {
            std::string error;
            discs_.push_back(plat::open_source(image, error));
            EXPECT_TRUE(discs_.back()) << error;
        }
    }
    // Puts the disc of slot k in, or empties the drive when k is -1. Either way the next
    // check_media reports a change.
    void insert(int k) {
        current_ = k;
        fresh_ = true;
    }
    int ejects = 0;

    std::string name() const override { return "/dev/sr9"; }
    bool is_device() const override { return true; }
    // Reports a change once and clears it. After insert(2) the first call gives changed = true and
    // the second changed = false, both with status ok; after an eject the first call gives changed
    // = true together with no_disc.
    plat::CdStatus check_media(bool& changed) override {
        changed = fresh_;
        fresh_ = false;
        return current_ >= 0 ? plat::CdStatus::ok : plat::CdStatus::no_disc;
    }
    // This and the other reads go to the disc that is in the drive; with the drive empty they
    // answer no_disc and leave the output untouched.
    plat::CdStatus track_range(plat::TrackRange& out) override { return disc() ? disc()->track_range(out) : plat::CdStatus::no_disc; }
    plat::CdStatus track_info(int track, plat::TrackInfo& out) override {
        return disc() ? disc()->track_info(track, out) : plat::CdStatus::no_disc;
    }
    // There is no status to return here, so an empty drive shows as an end of 0.
    std::int32_t end_lsn() override { return disc() ? disc()->end_lsn() : 0; }
    bool has_raw_sectors() const override { return true; }
    plat::CdStatus read_raw_sector(std::int32_t lsn, std::span<std::uint8_t, plat::kRawSectorBytes> out) override {
        return disc() ? disc()->read_raw_sector(lsn, out) : plat::CdStatus::no_disc;
    }
    // Goes through insert(-1), so the player sees the removal as a media change. The disc stays in
    // discs_ and can be inserted again. Ejecting an empty drive succeeds and is counted too.
    plat::CdStatus eject() override {
        ++ejects;
        insert(-1);
        return plat::CdStatus::ok;
    }

private:
    // The pointer is borrowed from discs_, and null stands for an empty drive. The slot number is
    // not checked against the size of the list, so insert() must be given a valid one.
    plat::DriveSource* disc() const { return current_ >= 0 ? discs_[static_cast<std::size_t>(current_)].get() : nullptr; }
    std::vector<std::unique_ptr<plat::DriveSource>> discs_;
    int current_ = -1;
    bool fresh_ = false;
};

// Lets the timer callbacks reach the drive, since they are plain functions with no argument of
// their own to carry it. It does not own the drive: the test moves ownership into the mount, so
// the pointer is good as long as the drive stays mounted.
ChangerDrive* Changer;
// Slot 1 holds demo.cue in the one test that uses this, a disc that does not belong to the set.
void InsertWrongDisc(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    Changer->insert(1);
}
// Slot 2 holds set_a2.cue, the disc the box is waiting for.
void InsertRightDisc(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    Changer->insert(2);
}
// Answers with Escape (0x1B) whichever window is active when the timer fires, so the box must be
// up by then.
void PressCancel(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    plat::headless::type(GetActiveWindow(), 0x1B);
}

// Both mci and log are optionals so that SetUp can build them after the global state is reset and
// TearDown can destroy them in a chosen order, before the base class cleans up.
class Golden : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        char cwd[4096];
        // Taken before the chdir below, so that TearDown can go back; the root directory serves
        // when the current one cannot be read.
        saved_cwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        plat::unmount_all();
        ResetAll();
        mci.emplace();
        log.emplace(*mci);
        log->replace(windir, "<windir>");
        const char* fixtures = std::getenv("VORNET_FIXTURES");
        fixtures_ = fixtures ? fixtures : "";
        log->replace(fixtures_, "<fixtures>");

        // A program directory with the player's own driver files, an MPEG driver in system.ini
        // whose product is accepted, and the answers a driver gives about a 20-minute clip.
        program_dir = windir + "/program";
        std::filesystem::create_directories(program_dir);
        vtest::write_file(program_dir + "/TAVEN32.DRV", "driver");
        vtest::write_file(program_dir + "/TAVEN.DRV", "driver");
        // The path names a program file that is never created here; what matters is its directory,
        // where the two driver files were just written.
        plat::set_module_path(program_dir + "/vornet");
        EXPECT_EQ(::chdir(program_dir.c_str()), 0);
        vtest::write_file(windir + "/system.ini", "[MCI]\nmpegvideo=mciqmpeg.drv\ncdivideo=mciqmpeg.drv CDI/VCD\n");
        mci->on("info mcidrv product", "Quillon MPEG driver 2.0");
        mci->on("where mcidrv source ", "0 0 352 240");
        mci->on("status mcidrv length ", "1200000");
        // The position is half of the length, 600000 of 1200000 ms, and stays there however much
        // virtual time a test lets pass. Jumps in both directions therefore start from the middle
        // of the clip, with ten minutes on either side.
        mci->on("status mcidrv position ", "600000");
        mci->on("status mcidrv number of tracks", "4");
        mci->on("status mcidrv current track ", "2");
        mci->on("status mcidrv window handle ", "0");
        mci->on("status mcidrv start position ", "0");
        mci->on("status cdda number of tracks ", "10");
        // Error 277 is the one code that gets a text. The error path test also uses 999, which has
        // none, to record that case.
        mci->error_text(277, "The device refused the command.");

        // The control panel as the program makes it: its creation loads the hints, registers
        // the video window's class, gives the state its start values and shows the start-up
        // picture for two seconds.
        log->step("the control panel is created");
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WndProcVCD;
        wc.hInstance = hInst = 1;
        wc.lpszClassName = "VCD Vornet";
        RegisterClass(&wc);
        // The button points at the top of the file are laid out for this panel of 442 by 100. If
        // its size or layout changes, they have to change with it.
        panel = CreateWindow("VCD Vornet", "VCD Vornet", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, hInst, nullptr);
        hWND_panel = panel;
        ShowWindow(panel, SW_SHOW);
        UpdateWindow(panel);
        plat::run_pending();
        std::strcpy(Program_Directory, program_dir.c_str());
    }

    void TearDown() override {
        // The log keeps a reference to the scripted device and hooks it, so it has to go first.
        log.reset();
        mci.reset();
        plat::close_all_mci_devices();
        plat::unmount_all();
        ResetAll();
        SetStartDirectory(nullptr);
        plat::set_module_path("");
        // The working directory belongs to the whole process and lies inside windir at this point,
        // so it is left before the base class cleans up. A failure is recorded without returning,
        // and PlatformTest::TearDown still runs.
        if (::chdir(saved_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << saved_cwd_;
        PlatformTest::TearDown();
    }

    // The player keeps its state in globals. Resetting them both before and after a test keeps
    // leftovers from passing in either direction.
    static void ResetAll() {
        ResetDiscState();
        ResetPBCState();
        ResetPlayerState();
    }

    // The heading is written before the action, and posted messages are handled before returning,
    // so that everything the action sets off stands under its own heading and not under the next
    // one.
    void Step(const std::string& what, const std::function<void()>& act) {
        log->step(what);
        act();
        plat::run_pending();
    }
    // Handles the messages before returning, so the panel has acted on the button going down
    // before anything else happens. Press and Release are separate so that a test can hold a
    // button, drag, or let go somewhere else.
    void Press(Point p, bool shift = false, bool ctrl = false) {
        plat::headless::mouse(panel, plat::MouseKind::left_down, p.x, p.y, shift, ctrl);
        plat::run_pending();
    }
    void Release(Point p, bool shift = false, bool ctrl = false) {
        plat::headless::mouse(panel, plat::MouseKind::left_up, p.x, p.y, shift, ctrl);
        plat::run_pending();
    }
    void MoveTo(Point p) {
        plat::headless::mouse(panel, plat::MouseKind::move, p.x, p.y);
        plat::run_pending();
    }
    void Click(Point p, bool shift = false, bool ctrl = false) {
        Press(p, shift, ctrl);
        Release(p, shift, ctrl);
    }
    // Without a target window the key goes to the panel. A video window handle of 0 therefore also
    // ends up there.
    void Type(char ch, bool ctrl = false, HWND to = 0) {
        plat::headless::type(to ? to : panel, ch, ctrl);
        plat::run_pending();
    }
    // Plays the driver's part: the message a device sends when a play ends is posted by hand, with
    // the result code in wParam and device id 1 in lParam.
    void Notify(WPARAM code) {
        PostMessage(panel, MM_MCINOTIFY, code, 1);
        plat::run_pending();
    }
    void RunFor(std::uint32_t ms) { plat::run_for(ms); }
    // The About box opens and is closed with Enter a moment later.
    void CloseDialogSoon() { SetTimer(0, 77, 100, CloseActiveDialog); }
    // Records globals that the trace may not show. The video window appears as yes or no, because
    // its handle value would say nothing about the player. Rewording this line changes every
    // golden file with a State note in it.
    void State() {
        char text[256];
        std::snprintf(text, sizeof text,
                      "File_Loaded=%d Disc_Opened=%d Is_Playing=%d Is_Paused=%d CDDA_Opened=%d PBC_Active=%d "
                      "Volume=%d Knob_Offset=%d hWND_video=%s",
                      File_Loaded, Disc_Opened, Is_Playing, Is_Paused, CDDA_Opened, PBC_Active,
                      static_cast<int>(Volume), Knob_Offset, hWND_video ? "yes" : "no");
        log->note(text);
    }
    // The file is empty, since length and position come from the scripted answers; its existence
    // and its name are what count. It lies under windir, so its path shows as <windir>/clips/...
    // in the log.
    std::string MakeClip(const std::string& name) {
        const std::string dir = windir + "/clips";
        std::filesystem::create_directories(dir);
        vtest::write_file(dir + "/" + name, "");
        return dir + "/" + name;
    }
    // The disc is mounted before InitDiscAccess is called, and the drive test keeps the same
    // order. The returned letter is written into the log by the tests that begin with a disc.
    char MountFixture(const std::string& name) {
        const plat::MountResult r = plat::mount_source(fixtures_ + "/" + name);
        EXPECT_TRUE(r) << r.error;
        InitDiscAccess();
        return r.letter();
    }

    // Every button of the panel in turn, with a file open.
    void EveryButtonOnAFile() {
        Step("Play", [&] { Click(Play); });
        Step("Play while playing", [&] { Click(Play); });
        Step("Pause", [&] { Click(Pause); });
        Step("Pause again resumes", [&] { Click(Pause); });
        Step("Stop", [&] { Click(Stop); });
        Step("Play after Stop", [&] { Click(Play); });
        Step("FB", [&] { Click(FB); });
        Step("FB with Shift", [&] { Click(FB, true); });
        Step("FF with Ctrl", [&] { Click(FF, false, true); });
        Step("FF with Ctrl and Shift", [&] { Click(FF, true, true); });
        Step("Previous", [&] { Click(Previous); });
        Step("Next", [&] { Click(Next); });
        Step("Restart", [&] { Click(Restart); });
        Step("Repeat on", [&] { Click(Repeat); });
        // The same notification is sent here and again after Repeat is switched off, so the record
        // holds both outcomes of a play that reaches its end.
        Step("the end of the play with Repeat on", [&] { Notify(MCI_NOTIFY_SUCCESSFUL); });
        Step("Repeat off", [&] { Click(Repeat); });
        Step("the end of the play", [&] { Notify(MCI_NOTIFY_SUCCESSFUL); });
        Step("superseded, aborted, failed", [&] {
            Notify(MCI_NOTIFY_SUPERSEDED);
            Notify(MCI_NOTIFY_ABORTED);
            Notify(MCI_NOTIFY_FAILURE);
            // 99 is none of the MCI notification codes and records what the panel does with a code
            // it does not know.
            Notify(99);
        });
        Step("Audio Channel three times", [&] {
            for (int i = 0; i < 3; ++i) Click(AudioChannel);
        });
        Step("Mute twice", [&] {
            Click(Mute);
            Click(Mute);
        });
        // The second between press and release leaves time for whatever a held button repeats; the
        // two seconds after the release show what goes on once it is up.
        Step("Volume Decrease held for a second", [&] {
            Press(VolumeDown);
            RunFor(1000);
            Release(VolumeDown);
            RunFor(2000);
        });
        Step("Volume Increase released off the panel", [&] {
            Press(VolumeUp);
            // (500, 300) lies outside the panel of 442 by 100, so the button goes up where no
            // control is.
            Release({500, 300});
            RunFor(2000);
        });
        Step("Capture", [&] { Click(Capture); });
        Step("Config", [&] { Click(Config); });
        Step("Full three times", [&] {
            for (int i = 0; i < 3; ++i) Click(Full);
        });
        Step("About", [&] {
            // The closing timer has to be running before the click, because the click may not
            // return until the box is gone.
            CloseDialogSoon();
            Click(About);
        });
        Step("Minimize and restore", [&] {
            Click(Minimize);
            // Restored by a direct call, since the steps that follow need to click a visible
            // panel.
            ShowWindow(panel, SW_RESTORE);
        });
        Step("every digit", [&] {
            for (int d = 0; d <= 9; ++d) Click(Digit(d));
            RunFor(2000);
        });
        Step("the knob dragged", [&] {
            // The start point follows Knob_Offset because the earlier steps may have moved the
            // knob. It is copied once, so the moves stay at 40 and 80 from the start even while
            // the offset changes during the drag: with an offset of 0 the knob goes from x = 59
            // over 99 to 139.
            const Point knob{59 + Knob_Offset, 63};
            Press(knob);
            MoveTo({knob.x + 40, 63});
            MoveTo({knob.x + 80, 63});
            Release({knob.x + 80, 63});
        });
        Step("Play pressed, released over Stop", [&] {
            Press(Play);
            MoveTo(Stop);
            Release(Stop);
        });
        Step("the panel dragged by its background", [&] {
            Press(Background);
            MoveTo({Background.x + 30, Background.y + 10});
            Release({Background.x + 30, Background.y + 10});
        });
        Step("three seconds of hint ticks", [&] { RunFor(3000); });
        State();
    }

    std::optional<vtest::ScriptedMci> mci;
    std::optional<golden::GoldenLog> log;
    HWND panel = 0;
    std::string program_dir;
    std::string fixtures_;
    std::string saved_cwd_;
};

TEST_F(Golden, AFileWithEveryButton) {
    const std::string clip = MakeClip("one clip.mpg");
    Step("Open File", [&] {
        // The answer for the file dialog is scripted before the click, because the dialog asks for
        // it while the click is being handled.
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
    });
    State();
    EveryButtonOnAFile();
    Step("Eject with the file open", [&] { Click(Eject); });
    // The step before had a file to close; these two clicks start with nothing in use, which is a
    // different case for the button.
    Step("Eject with nothing in use, twice", [&] {
        Click(Eject);
        Click(Eject);
    });
    State();
    Step("Power", [&] { Click(Power); });
    State();
    EXPECT_GOLDEN("file_buttons", *log);
}

TEST_F(Golden, AFileFromTheCommandLineWithEveryKey) {
    const std::string clip = MakeClip("two.mpg");
    Step("the command line names a file", [&] { CheckCommandLineWords(panel, {clip}); });
    State();
    // Read after the file is open, when the video window exists, and used for all later input to
    // that window.
    const HWND video = hWND_video;
    struct Key {
        const char* what;
        char ch;
        bool ctrl;
        bool in_video;
    };
    // The order counts, as each key meets the state left by the one before. Keys that switch
    // something appear twice, and upper and lower case are mixed so that both are covered.
    const Key keys[] = {
        {"Enter", '\r', false, false},     {"blank", ' ', false, false},     {"blank", ' ', false, false},
        {"S", 's', false, false},          {"B", 'b', false, false},         {"F", 'F', false, false},
        {"P", 'p', false, false},          {"N", 'n', false, false},         {"R", 'r', false, false},
        {"Ctrl+R", Ctrl('r'), true, false}, {"Ctrl+R", Ctrl('r'), true, false}, {"H", 'h', false, false},
        {"M", 'm', false, false},          {"M", 'M', false, false},         {"+", '+', false, false},
        {"=", '=', false, false},          {"-", '-', false, false},         {"_", '_', false, false},
        {"C", 'c', false, false},          {"Ctrl+C", Ctrl('c'), true, false}, {"L", 'l', false, false},
        {"L", 'l', false, false},          {"Esc", '\x1b', false, false},    {"L in the video window", 'l', false, true},
        {"Esc in the video window", '\x1b', false, true}, {"W", 'w', false, false},
        {"Ctrl+W in the video window", Ctrl('w'), true, true}, {"Ctrl+I", Ctrl('i'), true, false},
        {"digit 1", '1', false, false},    {"digit 2", '2', false, false},   {"Z", 'z', false, false},
        {"Ctrl+E", Ctrl('e'), true, false}, {"S in the video window", 's', false, true},
    };
    for (const Key& k : keys) {
        Step(std::string("key ") + k.what, [&] {
            Type(k.ch, k.ctrl, k.in_video ? video : 0);
            // Lets the timers a key has started run out under its own heading. It also keeps digit
            // 1 and digit 2 apart, as two numbers and not 12.
            RunFor(1600);
        });
    }
    // Kept out of the table because it opens the About box, which needs the closing timer set
    // first.
    Step("key Ctrl+A", [&] {
        CloseDialogSoon();
        Type('a', true);
    });
    Step("left click in the video window", [&] {
        plat::headless::click(video, 100, 100);
        plat::run_pending();
    });
    Step("right click in the video window, normal and full screen", [&] {
        plat::headless::mouse(video, plat::MouseKind::right_down, 10, 10);
        plat::run_pending();
        Type('l');
        Type('l');
        plat::headless::mouse(video, plat::MouseKind::right_down, 10, 10);
        plat::run_pending();
    });
    Step("Alt+F4 on the video window", [&] {
        plat::input_close(video);
        plat::run_pending();
    });
    // No file choice is scripted for this dialog, and that is what makes it end as cancelled.
    Step("key Ctrl+F, cancelled", [&] { Type('f', true); });
    Step("key Ctrl+O with no disc", [&] { Type('o', true); });
    Step("key E twice", [&] {
        Type('e');
        Type('E');
    });
    State();
    Step("key Ctrl+X", [&] { Type('x', true); });
    State();
    EXPECT_GOLDEN("file_keys", *log);
}

TEST_F(Golden, AWholeDiscWithoutPlaybackControl) {
    const char letter = MountFixture("vcd11.cue");
    log->note(std::string("disc in ") + letter + ":");
    Step("Open CDROM", [&] { Click(OpenCDROM); });
    State();
    Step("Play", [&] { Click(Play); });
    Step("Next three times", [&] {
        // The scripted answer decides from which track Next starts, so it is set just before each
        // click. With the 4 tracks given in SetUp, 2 and 3 have a track after them, while 5 lies
        // past the end.
        mci->on("status mcidrv current track ", "2", 0, 1);
        Click(Next);
        mci->on("status mcidrv current track ", "3", 0, 1);
        Click(Next);
        mci->on("status mcidrv current track ", "5", 0, 1);
        Click(Next);
    });
    Step("Previous twice", [&] {
        // Track 1 is the first one, and 0 lies before it, so both clicks test the lower end.
        mci->on("status mcidrv current track ", "1", 0, 1);
        Click(Previous);
        mci->on("status mcidrv current track ", "0", 0, 1);
        Click(Previous);
    });
    Step("a digit (no playback control: ignored)", [&] {
        Click(Digit(2));
        RunFor(2000);
    });
    Step("FB, FF, Stop", [&] {
        Click(FB);
        Click(FF);
        Click(Stop);
    });
    Step("the end of the play", [&] { Notify(MCI_NOTIFY_SUCCESSFUL); });
    Step("the play failed", [&] { Notify(MCI_NOTIFY_FAILURE); });
    State();
    Step("Open CDROM with Ctrl", [&] { Click(OpenCDROM, false, true); });
    State();
    Step("Eject", [&] { Click(Eject); });
    State();
    Step("the command line asks for the disc without playback control", [&] {
        CheckCommandLineWords(panel, {"VIDEOCD1"});
    });
    State();
    // The two seconds after 3 finish that entry. 1 and 2 follow each other without a pause and so
    // belong to one number, 12.
    Step("digits select a track", [&] {
        Type('3');
        RunFor(2000);
        Type('1');
        Type('2');
        RunFor(2000);
    });
    Step("Eject twice", [&] {
        Click(Eject);
        Click(Eject);
    });
    State();
    EXPECT_GOLDEN("whole_disc", *log);
}

// The playback-control walk of a fixture disc: the disc opened with Open CDROM, the ends of
// its items and the waits after them, then every navigation and transport input.
class GoldenWalk : public Golden, public ::testing::WithParamInterface<const char*> {};

// Runs the same steps on every disc of the list, including those with damaged playback data or
// none. A step that means nothing for a disc is still run, and its lack of effect becomes part of
// the record.
TEST_P(GoldenWalk, OfTheFixtureDisc) {
    const std::string disc = GetParam();
    const char letter = MountFixture(disc + ".cue");
    log->note(std::string("disc in ") + letter + ":");
    Step("Open CDROM", [&] { Click(OpenCDROM); });
    State();
    for (int i = 1; i <= 6; ++i) {
        Step("the item ends; twelve seconds", [&] {
            Notify(MCI_NOTIFY_SUCCESSFUL);
            RunFor(12000);
        });
    }
    State();
    Step("Open CDROM again", [&] { Click(OpenCDROM); });
    Step("number 1", [&] {
        Type('1');
        RunFor(1600);
    });
    Step("number 12", [&] {
        Type('1');
        Type('2');
        RunFor(1600);
    });
    Step("a click in the picture", [&] {
        // Not every disc has a picture open at this point; without one the step is left with its
        // heading alone.
        if (hWND_video) plat::headless::click(hWND_video, 250, 100);
        plat::run_pending();
    });
    Step("keys N, P, R, Enter", [&] {
        for (char c : {'n', 'p', 'r', '\r'}) Type(c);
    });
    Step("buttons Next, Previous, Restart (Return)", [&] {
        Click(Next);
        Click(Previous);
        Click(Restart);
    });
    Step("Stop, Play (resumes), Pause, Pause", [&] {
        Click(Stop);
        Click(Play);
        Click(Pause);
        Click(Pause);
    });
    Step("Play while playing (Default)", [&] { Click(Play); });
    Step("an auto-pause point; three seconds", [&] {
        // The auto-pause point reaches the player as a notification code too, so it is posted in
        // the same way as the end of a play.
        Notify(MCI_NOTIFY_AUTO_PAUSE);
        RunFor(3000);
    });
    Step("FB with Shift, FF, keys B and F", [&] {
        Click(FB, true);
        Click(FF);
        Type('b');
        Type('f');
    });
    Step("Repeat, key Ctrl+R", [&] {
        Click(Repeat);
        Type('r', true);
    });
    Step("superseded, aborted, failed", [&] {
        Notify(MCI_NOTIFY_SUPERSEDED);
        Notify(MCI_NOTIFY_ABORTED);
        Notify(MCI_NOTIFY_FAILURE);
    });
    // Longer than the twelve seconds given to each item above, so that longer waits also run out
    // within the record.
    Step("the item ends; thirty seconds", [&] {
        Notify(MCI_NOTIFY_SUCCESSFUL);
        RunFor(30000);
    });
    Step("key Ctrl+O", [&] { Type('o', true); });
    State();
    Step("Open CDROM with Ctrl", [&] { Click(OpenCDROM, false, true); });
    State();
    Step("the command line asks for the disc", [&] { CheckCommandLineWords(panel, {"VIDEOCD"}); });
    State();
    Step("Power", [&] { Click(Power); });
    State();
    // Each disc has a golden file of its own, such as walk_demo.txt for demo. A disc added to the
    // list below needs its file recorded as well.
    EXPECT_GOLDEN("walk_" + disc, *log);
}

// The disc's name becomes the last part of the test name. GoogleTest accepts letters, digits and
// underscores there and wants each name once, so a fixture with a dash or a dot in its name would
// not fit.
INSTANTIATE_TEST_SUITE_P(Discs, GoldenWalk,
                         ::testing::Values("demo", "autopause", "cdda", "loops", "psd_1a", "psd_broken", "psdx_broken"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A film on three discs: each disc's end list opens the next disc of the set, found beside the
// image, disc 2 at its list id 2 as disc 1 asks; P at the first list steps back a disc; the
// last disc's end list ends the walk; a whole disc plays on into the next whole disc.
TEST_F(Golden, AWalkAcrossTheDiscsOfASet) {
    const char letter = MountFixture("set_a1.cue");
    log->note(std::string("disc 1 of 3 in ") + letter + ":");
    Step("Open CDROM", [&] { Click(OpenCDROM); });
    for (int i = 1; i <= 3; ++i) {
        Step("the item ends; a second", [&] {
            Notify(MCI_NOTIFY_SUCCESSFUL);
            RunFor(1000);
        });
    }
    State();
    Step("key P on the first list of disc 3", [&] {
        Type('p');
        RunFor(1000);
    });
    State();
    for (int i = 1; i <= 4; ++i) {
        Step("the item ends; a second", [&] {
            Notify(MCI_NOTIFY_SUCCESSFUL);
            RunFor(1000);
        });
    }
    State();
    Step("Power", [&] { Click(Power); });
    Step("disc 1 without its menus, from the command line", [&] {
        plat::unmount_all();
        // The first walk ended on another disc of the set, so both the mounts and the preferred
        // drive are cleared before disc 1 is mounted afresh.
        plat::set_preferred_drive(-1);
        MountFixture("set_a1.cue");
        CheckCommandLineWords(panel, {"VIDEOCD1"});
    });
    for (int i = 1; i <= 3; ++i) {
        Step("the disc ends; a second", [&] {
            Notify(MCI_NOTIFY_SUCCESSFUL);
            RunFor(1000);
        });
    }
    State();
    Step("Power", [&] { Click(Power); });
    Step("a Super Video CD whose end list names disc 3", [&] {
        plat::unmount_all();
        plat::set_preferred_drive(-1);
        MountFixture("svcd_set1.cue");
        Click(OpenCDROM);
        Notify(MCI_NOTIFY_SUCCESSFUL);
        RunFor(1000);
    });
    State();
    Step("Power", [&] { Click(Power); });
    EXPECT_GOLDEN("walk_set", *log);
}

// The set's discs in a real drive: at the end list the tray goes out and a box asks for disc 2;
// a disc of another film keeps the box up and says which it is; disc 2 closes it and plays from
// its list id 2. At the end of disc 2, Cancel leaves the walk at the end list.
TEST_F(Golden, TheNextDiscOfASetInADrive) {
    const std::string dir = fixtures_ + "/";
    auto drive = std::make_unique<ChangerDrive>(
        std::vector<std::string>{dir + "set_a1.cue", dir + "demo.cue", dir + "set_a2.cue"});
    // The plain pointer has to be taken before the drive is moved into the mount, and disc 1 goes
    // in first so that the mount finds a disc.
    Changer = drive.get();
    Changer->insert(0);
    const plat::MountResult r = plat::mount_drive_source(std::move(drive));
    // Stops the test here, as everything after it needs the drive.
    ASSERT_TRUE(r) << r.error;
    InitDiscAccess();
    Step("Open CDROM", [&] { Click(OpenCDROM); });
    Step("the items end; a disc of another film, then disc 2", [&] {
        // Both timers are set ahead of the notifications, since the box waits inside the call that
        // brings it up and nothing after that call could put in a disc. The wrong disc goes in at
        // 1500 ms and the right one at 3500 ms, which leaves two seconds of virtual time with the
        // wrong one in the drive.
        SetTimer(0, 78, 1500, InsertWrongDisc);
        SetTimer(0, 79, 3500, InsertRightDisc);
        Notify(MCI_NOTIFY_SUCCESSFUL);
        RunFor(1000);
        Notify(MCI_NOTIFY_SUCCESSFUL);
        RunFor(1000);
    });
    State();
    Step("the item ends; Cancel", [&] {
        SetTimer(0, 80, 1500, PressCancel);
        Notify(MCI_NOTIFY_SUCCESSFUL);
        RunFor(1000);
    });
    State();
    // Written while the drive is still mounted, because Changer points into it.
    log->note("ejects: " + std::to_string(Changer->ejects));
    Step("Power", [&] { Click(Power); });
    EXPECT_GOLDEN("walk_set_drive", *log);
}

// Each refusal is scripted for a single command, so the next step meets the normal answers again.
// The file is opened anew in most steps, since a refused one may have left nothing open.
TEST_F(Golden, TheErrorPaths) {
    const std::string clip = MakeClip("three.mpg");
    Step("no accepted driver", [&] {
        mci->on("info mcidrv product", "Another driver", 0, 1);
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
    });
    State();
    Step("the driver refuses the file", [&] {
        mci->on("load mcidrv", "", 277, 1);
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
    });
    State();
    Step("a refusal without a text", [&] {
        // SetUp gives no text for 999, so the message has to be made without one.
        mci->on("load mcidrv", "", 999, 1);
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
    });
    State();
    Step("a path with a double quote", [&] {
        // MCI command strings put file names between double quotes, so a name that contains them
        // cannot be passed on as it stands.
        plat::headless::script_file_choice(MakeClip("say \"hi\".mpg"));
        Click(OpenFile);
    });
    Step("a path longer than 255 characters", [&] {
        // The name has 244 characters, within what Linux allows for one file name, so the file can
        // really be created. With "/clips/" that makes 251, and the path of windir takes it past
        // 255.
        plat::headless::script_file_choice(MakeClip(std::string(240, 'x') + ".mpg"));
        Click(OpenFile);
    });
    State();
    Step("the play is refused", [&] {
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
        // Set after the file is open, so that the refusal meets the play and leaves the opening
        // alone. The seek and pause steps below do the same.
        mci->on("play mcidrv notify", "", 277, 1);
        Click(Play);
    });
    State();
    Step("the seek of FF is refused", [&] {
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
        mci->on("seek mcidrv to", "", 277, 1);
        Click(FF);
    });
    State();
    Step("the pause is refused", [&] {
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
        Click(Play);
        mci->on("pause mcidrv ", "", 277, 1);
        Click(Pause);
    });
    State();
    Step("a medium of length 0", [&] {
        // This answer has no limit, because the length may be asked for more than once while
        // opening and playing. It therefore has to be put back at the end of the step, or the
        // later steps would see 0 as well.
        mci->on("status mcidrv length ", "0");
        plat::headless::script_file_choice(clip);
        Click(OpenFile);
        Click(Play);
        RunFor(3500);
        mci->on("status mcidrv length ", "1200000");
    });
    State();
    Step("the command line checks the driver: none accepted, ours registered", [&] {
        mci->on("info mcidrv product", "Another driver", 0, 1);
        CheckCommandLineWords(panel, {});
    });
    Step("the whole disc's window handle cannot be read", [&] {
        MountFixture("vcd11.cue");
        mci->on("status mcidrv window handle ", "", 277, 1);
        CheckCommandLineWords(panel, {"VIDEOCD1"});
    });
    State();
    Step("a file named on the command line that the driver refuses", [&] {
        mci->on("load mcidrv", "", 277, 1);
        CheckCommandLineWords(panel, {clip});
    });
    State();
    // Unlike the clip, this name is never created, so the step covers a missing file and not a
    // refusing driver.
    Step("a file that is not there", [&] { CheckCommandLineWords(panel, {windir + "/none.mpg"}); });
    State();
    EXPECT_GOLDEN("error_paths", *log);
}

}  // namespace
