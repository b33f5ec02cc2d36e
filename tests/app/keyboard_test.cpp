// The keyboard map and the collection of typed numbers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "app/app.h"
#include "app/state.h"
#include "disc/psd.h"
#include "panel/panel.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/panel/panel_fixture.h"

namespace vtest {
namespace {

using namespace win;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keys go in through Type and time passes only through plat::run_for, so the wait after a typed
// digit can be checked to the millisecond. Results are read from the commands sent since the last
// Mark, from the shared state and from the trace.
class Keyboard : public PanelTest {
protected:
    // The number-key timer fired this often since the trace was cleared.
    int NumberTimerRuns() const {
        const std::string t = trace();
        int n = 0;
        // The search resumes one character after each hit, and npos ends the loop, so a trace
        // without the text gives 0.
        for (std::size_t at = t.find(">>>> timer in"); at != std::string::npos; at = t.find(">>>> timer in", at + 1)) ++n;
        return n;
    }
    // A selection list of `count` selections numbered from `base`.
    void SelectionList(uint8_t base, uint16_t count) {
        // Playback control and the list are set directly, without a disc. The valid numbers run
        // from base to base + count - 1, so base 5 with 4 selections takes 5 to 8.
        PBC_Active = 1;
        PSD.type = PSD_SELECTION_LIST;
        PSD.item_num = count;
        PSD.psd.sl.item_base = base;
        PSD.psd.sl.default_offset = 0xFFFD;  // a list that selects nothing when the timer acts
    }
};

struct KeyCase {
    char ch;
    bool ctrl;
    std::vector<std::string> sent;
};

// The rows share one player and must stay in this order. The first blank pauses and the second
// resumes, and M undoes what m did. The volume moves by 62 within a top of 999: from 962, another
// step would give 1024 and stops at 999, and one step down from there is 937.
TEST_F(Keyboard, KeysRunTheButtonsCommandsWithAFileOpen) {
    const KeyCase cases[] = {
        {'\r', false, {"play mcidrv notify"}},
        {' ', false, {"pause mcidrv "}},
        {' ', false, {"resume mcidrv notify "}},
        {'s', false, {"stop mcidrv ", "seek mcidrv to start "}},
        {'r', false, {"play mcidrv from 0 notify "}},
        {'n', false, {"seek mcidrv to end "}},
        {'P', false, {"seek mcidrv to start "}},
        {'h', false, {"setaudio mcidrv source to left "}},
        {'m', false, {"setaudio mcidrv  off  "}},
        {'M', false, {"setaudio mcidrv  on  "}},
        {'c', false, {"save mcidrv "}},
        {'c', true, {"configure mcidrv "}},
        {'+', false, {"setaudio mcidrv left volume to 962 ", "setaudio mcidrv right volume to 962 "}},
        {'=', false, {"setaudio mcidrv left volume to 999 ", "setaudio mcidrv right volume to 999 "}},
        {'_', false, {"setaudio mcidrv left volume to 937 ", "setaudio mcidrv right volume to 937 "}},
        {'e', true, {}},  // Ctrl+E is no key of the player
        {'q', false, {}},
        {'7', false, {}},  // a digit while a file plays is ignored
    };
    OpenFile();
    for (const auto& c : cases) {
        // Each row sees only its own commands, although the player's state carries over.
        Mark();
        Type(c.ch, c.ctrl);
        EXPECT_EQ(Sent(), c.sent) << "key " << c.ch << (c.ctrl ? " with Ctrl" : "");
    }
    // The 7 in the last row left nothing behind in the collected number.
    EXPECT_EQ(Number_Key_Count, 0);
}

TEST_F(Keyboard, FBAndFFKeysTakeTheSmallestStep) {
    OpenFile(1200000);
    mci->on("status mcidrv position ", "500000");
    Type('b');
    // The step is a twentieth of the length: 1200000 / 20 = 60000. The scripted position stays at
    // 500000, so b seeks to 440000 and F to 560000.
    EXPECT_EQ(Seek_Step, 60000);
    EXPECT_EQ(Sent().at(2), "seek mcidrv to 440000 ");
    Mark();
    Type('F');
    EXPECT_EQ(Sent().at(2), "seek mcidrv to 560000 ");
}

TEST_F(Keyboard, EjectInEitherCase) {
    OpenFile();
    Type('e');
    EXPECT_EQ(File_Loaded, 0);
    EXPECT_EQ(Door_Open, 1);
    Type('E');
    EXPECT_EQ(Door_Open, 0);
}

TEST_F(Keyboard, RepeatByCtrlROnlyWithoutPlaybackControl) {
    Type('r', true);
    EXPECT_EQ(Repeat_On, 1);
    PBC_Active = 1;
    // The same key is now ignored, so the setting stays as the first press left it.
    Type('r', true);
    EXPECT_EQ(Repeat_On, 1);
}

TEST_F(Keyboard, PlaybackControlFormsOfTheTransportKeys) {
    OpenFile();
    PBC_Active = 1;
    PSD.type = PSD_PLAY_LIST;
    Is_Playing = 1;
    Type('s');
    // Without playback control the same key sends a stop and a seek to the start. Here the place
    // is kept, which is why the blank that follows resumes.
    EXPECT_THAT(Sent(), ElementsAre("pause mcidrv "));  // Stop pauses under playback control
    Mark();
    Type(' ');
    EXPECT_THAT(Sent(), ElementsAre("resume mcidrv notify "));
    Mark();
    mci->on("status mcidrv length ", "600000");
    mci->on("status mcidrv position ", "0");
    Type('f');
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().back(), "set mcidrv time format sectors ");
}

TEST_F(Keyboard, KeysInTheVideoWindowWorkThePanel) {
    OpenFile();
    // The keys are typed into this window, yet the command and its notice must belong to the
    // panel.
    const HWND video = MakeVideoWindow();
    Type('\r', false, video);
    EXPECT_THAT(Sent(), ElementsAre("play mcidrv notify"));
    EXPECT_EQ(mci->last_notify_window(), panel);  // notices go to the panel
}

// Each digit starts the wait of 1500 ms afresh. The 5 comes 2000 ms after the 1, yet nothing has
// fired by then; the timer acts 1500 ms after the 5, not at 1499.
TEST_F(Keyboard, DigitsAreCollectedBeforeTheFirstMediumAndTakenAfterAPause) {
    ASSERT_EQ(PBC_Active, -1);
    Type('1');
    plat::run_for(1000);
    Type('2');
    plat::run_for(1000);
    Type('5');
    plat::run_for(1499);
    EXPECT_EQ(std::string(Number_Keys), "125");
    EXPECT_EQ(NumberTimerRuns(), 0);
    plat::run_for(1);
    EXPECT_EQ(NumberTimerRuns(), 1);
    EXPECT_EQ(Number_Key_Count, 0);
}

TEST_F(Keyboard, OnAWholeDiscATypedTrackNumberSeeksThere) {
    OpenWholeDisc(5);
    Force_VCD1 = 1;
    Type('3');
    plat::run_for(1500);
    // The time format is tmsf only around the seek, so that 3 means a track, and then goes back to
    // ms for the positions used elsewhere. A number beyond the last track does not even change the
    // format.
    EXPECT_THAT(Sent(), ElementsAre("set mcidrv time format tmsf ", "seek mcidrv to 3 ", "set mcidrv time format ms "));
    Mark();
    Type('9');  // beyond the last track: nothing
    plat::run_for(1500);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(Keyboard, TheNumberStopsAt255Digits) {
    ASSERT_EQ(PBC_Active, -1);
    // The 256th digit is refused. The digit at index i is i % 10, so the last one kept, at index
    // 254, is 4.
    for (int i = 0; i < 256; ++i) AddNumberKey(panel, static_cast<char>('0' + i % 10));
    EXPECT_EQ(Number_Key_Count, 255);
    EXPECT_EQ(std::strlen(Number_Keys), 255u);
    EXPECT_EQ(Number_Keys[254], '4');
}

struct OneDigitCase {
    uint8_t base;
    uint16_t count;
    const char* keys;
    bool at_once;           // the timer acted without the wait
    const char* collected;  // Number_Keys right after the keys
};

// A digit acts at once when no second digit could make another valid number. With 1 to 4 a 3 is
// final, but with 1 to 12 the player has to wait. A digit that selects nothing is dropped and does
// not spoil the next one: 73 with 1 to 4 selects 3.
TEST_F(Keyboard, OneDigitMenusActAtOnce) {
    const OneDigitCase cases[] = {
        {1, 4, "3", true, ""},
        {1, 12, "3", false, "3"},   // two-digit numbers exist: wait for more
        {1, 8, "9", false, ""},     // 9 selects nothing: dropped
        {1, 4, "73", true, ""},     // the 7 is dropped, the 3 is taken alone
        {0, 9, "0", true, ""},
        {5, 4, "4", false, ""},     // below the base: dropped
    };
    for (const auto& c : cases) {
        SelectionList(c.base, c.count);
        clear_trace();
        for (const char* k = c.keys; *k; ++k) Type(*k);
        // One millisecond is enough for a timer that was set to act at once, and far too short for
        // the normal wait.
        plat::run_for(1);
        EXPECT_EQ(std::string(Number_Keys), c.collected) << c.keys << " in " << int(c.base) << "+" << c.count;
        EXPECT_EQ(NumberTimerRuns(), c.at_once ? 1 : 0) << c.keys << " in " << int(c.base) << "+" << c.count;
        // This outlasts the 1500 ms wait, so a digit still waiting, as in the second row, cannot
        // run into the next row.
        plat::run_for(2000);
        EXPECT_EQ(Number_Key_Count, 0);
    }
}

TEST_F(Keyboard, EscReturnsABigVideoWindowToItsNormalSize) {
    OpenFile();
    const HWND video = MakeVideoWindow();
    RECT normal;
    GetWindowRect(video, &normal);
    // At the normal size Esc must neither move nor resize the window.
    Type(27);
    EXPECT_FALSE(IsZoomed(video));
    RECT after;
    GetWindowRect(video, &after);
    EXPECT_EQ(after.left, normal.left);
    EXPECT_EQ(after.right, normal.right);
    // 0 is the maximised window and -1 the full screen; IsZoomed holds for both.
    for (int16_t mode : {0, -1}) {
        SetVideoSizeMode(mode, TRUE);
        ASSERT_TRUE(IsZoomed(video));
        Type(27, false, video);
        EXPECT_FALSE(IsZoomed(video)) << mode;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(video, GWL_STYLE)) & 0xFFFF0000u & ~WS_VISIBLE, 0x00C70000u);
        EXPECT_EQ(GetVideoSizeMode(), 1);
    }
}

}  // namespace
}  // namespace vtest
