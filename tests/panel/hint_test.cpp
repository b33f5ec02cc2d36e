// The hints: the file that replaces their texts, and the timer that shows them when the cursor
// rests on a button and takes them away when it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/messages.h"
#include "platform/trace.h"
#include "tests/panel/skin_fixture.h"
#include "tests/support/scripted_mci.h"

using namespace win;

namespace skin_test {
namespace {

// ----- LoadHintText -----------------------------------------------------------------------------

class HintFile : public SkinTest {
protected:
    // LoadHintText looks for its file in the directory of the module, so the module is placed in
    // the test's own directory.
    void SetUp() override {
        SkinTest::SetUp();
        plat::set_module_path(windir + "/vornet");
    }
    // The module path is global; it is reset so that later tests don't look in this directory.
    void TearDown() override {
        plat::set_module_path("");
        SkinTest::TearDown();
    }
    // Replaces the file and reads it at once. The table is not reset here, so records the file
    // doesn't reach keep what they held before.
    void load(const std::string& contents) {
        vtest::write_file(windir + "/hinttext.txt", contents);
        LoadHintText("hinttext.txt");
    }
    // Record n (0-based, in file order: id 1 columns 0, 1, 2, id 2 column 0, ...).
    static std::string record(int n) { return Hint_Table[1 + n / 3][n % 3]; }
    static std::string builtin(int n) {
        ResetSkinState();
        return record(n);
    }
};

TEST_F(HintFile, RecordsFollowTheLinesOfTheFile) {
    ResetSkinState();
    std::vector<std::string> builtins;
    // Copies of the texts, taken before a load overwrites the table; they are what the unlisted
    // records are compared with.
    for (int n = 0; n < 99; ++n) builtins.push_back(record(n));
    const std::string a63(63, 'a'), a70(70, 'a');
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::pair<int, std::string>> changed;  // every other record keeps its text
    };
    // A record holds at most 63 characters, and a longer line runs on into the next one: 70
    // letters fill record 0 with 63 and record 1 with 7, so B lands in record 2. A line of exactly
    // 63 leaves just its line end for the next read, which gives an empty record 1. A CR is
    // dropped only before LF, and Ctrl+Z ends the file but keeps the text ahead of it.
    const std::vector<Case> cases = {
        {"one word", "Hello", {{0, "Hello"}}},
        {"one line", "Hello\n", {{0, "Hello"}}},
        {"an empty line", "Hello\n\nWorld\n", {{0, "Hello"}, {1, ""}, {2, "World"}}},
        {"a 70-character line", a70 + "\nB\n", {{0, a63}, {1, "aaaaaaa"}, {2, "B"}}},
        {"a 63-character line", a63 + "\nB\n", {{0, a63}, {1, ""}, {2, "B"}}},
        {"a short file", "one\ntwo\nthree\nfour\n", {{0, "one"}, {1, "two"}, {2, "three"}, {3, "four"}}},
        {"CR LF", "One\r\nTwo\r\n\r\nFour", {{0, "One"}, {1, "Two"}, {2, ""}, {3, "Four"}}},
        {"a lone CR", "A\rB\n", {{0, "A\rB"}}},
        {"Ctrl+Z", std::string("One\nTw") + '\x1A' + "ignored\nmore\n", {{0, "One"}, {1, "Tw"}}},
        {"blanks kept", "  spaced out  \n#not a comment\n", {{0, "  spaced out  "}, {1, "#not a comment"}}},
    };
    for (const Case& c : cases) {
        // Starts each case from the built-in texts, as the previous case has changed some of them.
        ResetSkinState();
        load(c.file);
        for (int n = 0; n < 99; ++n) {
            std::string want = builtins[n];
            for (const auto& [at, text] : c.changed)
                if (at == n) want = text;
            EXPECT_EQ(record(n), want) << c.what << ", record " << n;
        }
    }
}

TEST_F(HintFile, AFullFileReplacesAll99RecordsAndNoMore) {
    std::string file;
    // 33 ids with 3 columns make 99 records; the 21 lines beyond that must be ignored.
    for (int n = 0; n < 120; ++n) file += "line " + std::to_string(n) + "\n";
    load(file);
    for (int n = 0; n < 99; ++n) EXPECT_EQ(record(n), "line " + std::to_string(n));
    // Row 0 belongs to no button, and the file must not write into it.
    EXPECT_EQ(std::string(Hint_Table[0][0]), "");
}

TEST_F(HintFile, NoFileKeepsTheBuiltInTexts) {
    LoadHintText("hinttext.txt");
    EXPECT_EQ(record(0), " Eject(E) ");
    // One button can have three texts, by column; which one is shown depends on the disc and
    // playback state.
    EXPECT_EQ(std::string(Hint_Table[19][0]), " Previous Track(P) ");
    EXPECT_EQ(std::string(Hint_Table[19][1]), " Begin(P) ");
    EXPECT_EQ(std::string(Hint_Table[19][2]), " Previous(P) ");
    EXPECT_EQ(std::string(Hint_Table[5][2]), "");
    EXPECT_EQ(std::string(Hint_Table[21][1]), "");
}

TEST_F(HintFile, APathThatDoesNotFitIsNotRead) {
    // Directory + "hinttext.txt" + terminator: 256 bytes are read, 257 are not.
    for (int extra : {0, 1}) {
        ResetSkinState();
        const std::string base = windir + "/";
        // 256 less the terminator and the 12 characters of the file name leaves 243 for the
        // directory with its slash; the second round uses 244.
        const std::size_t dir_length = 256 - 1 - std::string("hinttext.txt").size() + extra;
        // Pads with a single directory name of d's to reach the exact length. This needs a test
        // directory clearly shorter than 243 characters, as the subtraction is unsigned.
        const std::string dir = base + std::string(dir_length - base.size() - 1, 'd') + "/";
        ASSERT_EQ(dir.size(), dir_length);
        std::filesystem::create_directories(dir);
        vtest::write_file(dir + "hinttext.txt", "Hello\n");
        plat::set_module_path(dir + "vornet");
        LoadHintText("hinttext.txt");
        // Both directories hold a readable file, so the length alone decides whether the record
        // changes.
        EXPECT_EQ(record(0), extra == 0 ? "Hello" : " Eject(E) ") << "directory of " << dir_length;
    }
}

// ----- TimerProcHint ---------------------------------------------------------------------------

class HintTimer : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        panel = make_panel(100, 200);
        // The period has to match the 1000 ms that tick() runs, so that one call means one run of
        // TimerProcHint.
        SetTimer(panel, TIMER_HINT, 1000, TimerProcHint);
    }
    // Takes panel coordinates; 100 and 200 are the screen position at which SetUp places the
    // panel.
    void rest_at(int x, int y) { plat::headless::set_cursor_pos(100 + x, 200 + y); }
    void tick() { plat::run_for(1000); }

    // The panel with `text` drawn as a hint at the place of `id`, drawn on a window of its own.
    Image panel_with_hint(int id, const char* text) {
        HWND other = make_panel(0, 0);
        HDC dc = GetDC(other);
        SetBkColor(dc, RGB(255, 255, 0));
        SetTextColor(dc, RGB(0, 0, 0));
        TextOut(dc, Hint_Position[id].x, Hint_Position[id].y, text, static_cast<int>(std::strlen(text)));
        ReleaseDC(other, dc);
        Image img = window_pixels(other);
        DestroyWindow(other);
        return img;
    }
    Image plain_panel() {
        HWND other = make_panel(0, 0);
        Image img = window_pixels(other);
        DestroyWindow(other);
        return img;
    }

    HWND panel = 0;
};

TEST_F(HintTimer, AppearsAtTheSecondTickOverTheSameButtonAndGoesAtTheFirstElsewhere) {
    rest_at(300, 12);  // Stop
    tick();
    EXPECT_EQ(Hint_Shown, 0);
    // The first tick only remembers the button under the cursor. The hint comes at the next tick
    // if the cursor is still over the same one.
    EXPECT_EQ(Hint_Button, 14);
    EXPECT_TRUE(same_image(window_pixels(panel), plain_panel(), "panel-hint-first-tick"));
    tick();
    EXPECT_EQ(Hint_Shown, 1);
    EXPECT_TRUE(same_image(window_pixels(panel), panel_with_hint(14, " Stop(S) "), "panel-hint-stop"));
    // Black on yellow in an opaque box at (336, 9).
    EXPECT_EQ(window_pixels(panel).at(336, 9), 0xFFFF00u);
    // The extent packs the width in the low word and the height in the high word. An extent of 50
    // x 16 would put the last pixel of the box at (385, 24).
    const DWORD extent = GetTextExtent(0, " Stop(S) ", 9);
    EXPECT_EQ(window_pixels(panel).at(336 + LOWORD(extent) - 1, 9 + HIWORD(extent) - 1), 0xFFFF00u);
    tick();  // still there, not drawn again
    EXPECT_EQ(Hint_Shown, 1);

    rest_at(300, 40);  // Play
    // A single tick both removes the old hint and remembers the new button, so one more is enough
    // to show the next text.
    tick();
    EXPECT_EQ(Hint_Shown, 0);
    EXPECT_EQ(Hint_Button, 15);
    EXPECT_TRUE(same_image(window_pixels(panel), plain_panel(), "panel-hint-gone"));
    tick();
    EXPECT_EQ(Hint_Shown, 1);
    EXPECT_TRUE(same_image(window_pixels(panel), panel_with_hint(15, " Play(Enter) "), "panel-hint-play"));
}

TEST_F(HintTimer, GoesWhenTheCursorLeavesForTheBackgroundOrOutside) {
    struct Case {
        const char* what;
        int x, y;
        int16_t id;
    };
    // Id 0 means inside the panel but on no button, -1 outside. The edges are not symmetric: a
    // coordinate of 0 is already outside, while x = 442 and y = 100 are still inside.
    const Case cases[] = {{"background", 100, 95, 0}, {"left edge", 0, 50, -1}, {"top edge", 50, 0, -1},
                          {"beyond", 443, 50, -1},    {"below", 50, 101, -1},   {"corner inside", 442, 100, 0}};
    for (const Case& c : cases) {
        // Brings the hint back for each case, with two ticks over the same button.
        rest_at(20, 20);  // Eject
        tick();
        tick();
        ASSERT_EQ(Hint_Shown, 1) << c.what;
        rest_at(c.x, c.y);
        tick();
        EXPECT_EQ(Hint_Shown, 0) << c.what;
        EXPECT_EQ(Hint_Button, c.id) << c.what;
    }
    EXPECT_TRUE(same_image(window_pixels(panel), plain_panel(), "panel-hint-left"));
}

TEST_F(HintTimer, TheColumnFollowsDiscAndPlaybackControl) {
    struct Case {
        int16_t disc, pbc;
        const char* text;
    };
    // Active playback control picks the third text whether or not a disc is open. Without it, an
    // open disc gives the first text and no disc the second; a value of -1 counts as not active.
    const Case cases[] = {{0, 0, " Begin(P) "}, {0, -1, " Begin(P) "}, {1, 0, " Previous Track(P) "},
                          {1, 1, " Previous(P) "}, {0, 1, " Previous(P) "}};
    int n = 0;
    for (const Case& c : cases) {
        Disc_Opened = c.disc;
        PBC_Active = c.pbc;
        rest_at(270, 60);  // Previous
        tick();
        tick();
        EXPECT_TRUE(same_image(window_pixels(panel), panel_with_hint(19, c.text), "panel-hint-column-" + std::to_string(n++)))
            << c.text;
        // Leaves the button so that the hint is taken down; a hint that stays up is not drawn
        // again and would keep the text of the previous case.
        rest_at(100, 95);
        tick();
    }
}

TEST_F(HintTimer, AnEmptyTextDrawsNothing) {
    rest_at(390, 15);  // digit 2: no hint
    tick();
    tick();
    // The state says shown even though there was nothing to draw, so an empty text goes through
    // the same steps as the others.
    EXPECT_EQ(Hint_Shown, 1);
    EXPECT_TRUE(same_image(window_pixels(panel), plain_panel(), "panel-hint-empty"));
}

TEST_F(HintTimer, APaintRemovesTheHintUntilTheCursorComesBack) {
    rest_at(20, 20);
    tick();
    tick();
    // The repaint covers the hint but leaves Hint_Shown at 1, so the next tick over the same
    // button sees nothing to do.
    InvalidateRect(panel, nullptr, FALSE);
    plat::run_pending();
    tick();
    EXPECT_EQ(Hint_Shown, 1);
    EXPECT_TRUE(same_image(window_pixels(panel), plain_panel(), "panel-hint-painted-over"));
}

TEST_F(HintTimer, EveryThirdTickRefreshesThePositionBarWhilePlaying) {
    vtest::ScriptedMci mci;
    mci.on("status mcidrv length ", "1000");
    mci.on("status mcidrv position ", "500");
    // Counts the position queries sent to the scripted device, each standing for one refresh. The
    // comparison is exact, including the blank at the end of the command.
    auto refreshes = [&] {
        int n = 0;
        for (const std::string& c : mci.log()) n += c == "status mcidrv position ";
        return n;
    };
    // Keeps the cursor on the background, so no hint is drawn while the ticks are counted.
    rest_at(100, 95);
    File_Loaded = 1;
    Is_Playing = 1;
    tick();
    tick();
    // The first refresh is due at the third tick, so the count has to start from zero in each
    // test.
    EXPECT_EQ(refreshes(), 0);
    tick();
    EXPECT_EQ(refreshes(), 1);
    tick();
    tick();
    tick();
    EXPECT_EQ(refreshes(), 2);
    Is_Playing = 0;  // nothing plays: no refresh
    // Three ticks in a row contain one refresh at whatever point the count stands, so a group
    // without one proves that the state prevented it.
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(refreshes(), 2);
    // An open disc is enough for the refresh, without a loaded file.
    File_Loaded = 0;
    Disc_Opened = 1;
    Is_Playing = 1;
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(refreshes(), 3);
    Disc_Opened = 0;  // nothing open
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(refreshes(), 3);
}

}  // namespace
}  // namespace skin_test
