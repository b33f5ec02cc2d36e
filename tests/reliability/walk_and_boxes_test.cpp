// The walk through a disc's lists and what may interrupt it: input under an "MCI Error" box, and
// the closing of the disc while a wait or a typed number is pending.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/state.h"
#include "media/media.h"
#include "panel/panel.h"
#include "pbc/pbc.h"
#include "platform/backends/headless/headless.h"
#include "tests/pbc/pbc_fixture.h"

using namespace win;

namespace pbctest {
namespace {

std::function<void()>& during_box() {
    static std::function<void()> f;
    return f;
}
void DuringBoxTimer(HWND hWnd, UINT, UINT id, DWORD) {
    KillTimer(hWnd, id);
    if (auto f = std::move(during_box())) f();
}

class WalkInterruptTest : public PbcTest {
protected:
    // A menu of two selections; each leads to a list that plays one track.
    void OpenMenu() {
        Select menu;
        menu.offsets = {0x40, 0x48};
        OpenDisc({{0, Bytes(menu)}, {0x40, Bytes(Play{{kTrack2}})}, {0x48, Bytes(Play{{kTrack3}})}});
    }
};

TEST_F(WalkInterruptTest, ADigitTypedUnderAnMciErrorBoxStartsNothing) {
    OpenMenu();
    mci.on("play mcidrv notify ", "", MCIERR_DEVICE_NOT_READY, 1);
    plat::headless::script_box({IDOK, 3000});
    SetTimer(panel, 77, 500, DuringBoxTimer);
    during_box() = [this] {
        plat::headless::type(panel, '1');
        plat::headless::click(panel, 370, 18);  // the keypad's 1
    };
    EnterFirstList();
    RunFor(3000);
    // The refused play ends the walk; the digit reached nobody, so no selection was loaded under
    // the box, and the close that follows the refusal closes what the box was about.
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{Load("SEGMENT\\ITEM0001.DAT"), "play mcidrv notify ",
                                                       "stop mcidrv ", "close mcidrv "}));
    ASSERT_EQ(plat::headless::boxes().size(), 1u);
    EXPECT_EQ(plat::headless::boxes()[0].caption, "MCI Error");
    EXPECT_EQ(trace().find("numkey"), std::string::npos) << trace();
}

TEST_F(WalkInterruptTest, ClosingTheDiscEndsEveryPendingStepOfTheWalk) {
    struct Wait {
        const char* what;
        PsdLists lists;
        std::function<void(HWND)> start;
    };
    Select looping;
    looping.loop = 2;
    Select timing_out;
    timing_out.wait = 5;
    timing_out.timeout = 0x40;
    Select twelve;
    for (int i = 0; i < 12; ++i) twelve.offsets.push_back(0x40);
    const auto ended = [](HWND panel) { PostMessage(panel, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 1); };
    const std::vector<Wait> waits = {
        {"the wait after a play item", {{0, Bytes(Play{{kTrack2, kTrack3}, 0xFFFF, 0xFFFF, 0xFFFF, 0, 5})}}, ended},
        {"the pause between two loops of a menu", {{0, Bytes(looping)}}, ended},
        {"the time-out of a menu", {{0, Bytes(timing_out)}, {0x40, Bytes(Play{{kTrack2}})}}, ended},
        {"an auto-pause", {{0, Bytes(Play{{kTrack2}, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 5})}},
         [](HWND panel) { PostMessage(panel, MM_MCINOTIFY, MCI_NOTIFY_AUTO_PAUSE, 1); }},
        {"a number being typed", {{0, Bytes(twelve)}, {0x40, Bytes(Play{{kTrack2}})}},
         [](HWND panel) { AddNumberKey(panel, '1'); }},
    };
    struct Close {
        const char* what;
        void (*close)(HWND);
    };
    for (const Close close : {Close{"eject", CommandEject}, Close{"close", [](HWND h) { CloseDriver(h); }}}) {
        for (const Wait& wait : waits) {
            SCOPED_TRACE(std::string(close.what) + " during " + wait.what);
            PBC_Active = 1;
            OpenDisc(wait.lists);
            EnterFirstList();
            wait.start(panel);
            RunFor(100);
            TakeAll();
            close.close(panel);
            clear_trace();
            TakeAll();
            RunFor(120000);
            EXPECT_EQ(TakeActions(), std::vector<std::string>{});
            EXPECT_EQ(trace(), "");
        }
    }
}

TEST_F(WalkInterruptTest, AWalkRoundListsThatPlayNothingWaitsASecondEachRound) {
    const std::string kSegment = Load("SEGMENT\\ITEM0001.DAT"), kTrack2File = Load("MPEGAV\\AVSEQ01.DAT");
    const std::string kPlay = "play mcidrv notify ", kWaitLine = "  the walk came round without playing ->wait 1 sec.\n";
    struct Case {
        const char* what;
        PsdLists lists;
        std::string item;  // what each round plays
    };
    Select into_itself;  // times out into itself at once
    into_itself.wait = 0;
    into_itself.timeout = 0;
    Select at_random;  // times out at once to a random selection: itself
    at_random.wait = 0;
    at_random.offsets = {0};
    for (const Case& c : {
             Case{"a menu timing out into itself", {{0, Bytes(into_itself)}}, kSegment},
             Case{"a menu choosing itself at random", {{0, Bytes(at_random)}}, kSegment},
             Case{"two play lists leading to each other", {{0, Bytes(Play{{kTrack2}, 0xFFFF, 0x10})},
                                                          {0x10, Bytes(Play{{kTrack2}, 0xFFFF, 0})}}, kTrack2File},
         }) {
        SCOPED_TRACE(c.what);
        OpenDisc(c.lists);
        EnterFirstList();
        EXPECT_EQ(TakeActions(), (std::vector<std::string>{c.item, kPlay}));
        for (int round = 0; round < 3; ++round) {
            // Each item ends as soon as it starts; the first step of a two-list round is taken at once.
            Notify(MCI_NOTIFY_SUCCESSFUL);
            if (c.lists.size() == 2) {
                EXPECT_EQ(TakeActions(), (std::vector<std::string>{c.item, kPlay}));
                Notify(MCI_NOTIFY_SUCCESSFUL);
            }
            // Back at a list entered less than a second ago: a second's wait, told in the trace.
            EXPECT_NE(trace().find(kWaitLine), std::string::npos) << trace();
            EXPECT_EQ(TakeActions(), std::vector<std::string>{});
            clear_trace();
            RunFor(999);
            EXPECT_EQ(TakeActions(), std::vector<std::string>{});
            EXPECT_EQ(trace(), "");
            RunFor(1);
            const std::vector<std::string> round_start = TakeActions();
            ASSERT_FALSE(round_start.empty());
            EXPECT_EQ(std::vector<std::string>(round_start.end() - 2, round_start.end()),
                      (std::vector<std::string>{c.item, kPlay}));
        }
        CloseDriver(panel);
        TakeAll();
        PBC_Active = 1;
    }
    // An item that plays for a second or more goes round without waiting.
    OpenDisc({{0, Bytes(into_itself)}});
    EnterFirstList();
    TakeAll();
    RunFor(1000);
    clear_trace();
    Notify(MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(TakeActions(), (std::vector<std::string>{kSegment, kPlay}));
    EXPECT_EQ(trace().find(kWaitLine), std::string::npos);
}

TEST_F(WalkInterruptTest, ALongChainOfListsThatEndAtOnceWaitsASecondAfterThirtyOfThem) {
    // 100 play lists by next, each playing a picture that ends as soon as it starts, no wait.
    PsdLists lists;
    for (std::uint16_t i = 0; i < 100; ++i)
        lists[static_cast<std::uint16_t>(i * 4)] =
            Bytes(Play{{kSegment1}, 0xFFFF, static_cast<std::uint16_t>(i < 99 ? i * 4 + 4 : 0xFFFF)});
    const std::string kWaitLine = "  the walk ran through many lists in a second ->wait 1 sec.\n";
    OpenDisc(lists);
    EnterFirstList();
    TakeAll();
    for (int round = 0; round < 3; ++round) {
        int at_once = 0;
        while (trace().find(kWaitLine) == std::string::npos && at_once < 100) {
            Notify(MCI_NOTIFY_SUCCESSFUL);
            if (!TakeActions().empty()) ++at_once;
        }
        // Thirty lists in a second (the one the round starts with and 29 more), then a second's wait.
        EXPECT_EQ(at_once, 29) << trace();
        clear_trace();
        RunFor(999);
        EXPECT_EQ(TakeActions(), std::vector<std::string>{});
        RunFor(1);
        EXPECT_FALSE(TakeActions().empty());
    }
    // Lists that each play for a while go on without waiting.
    CloseDriver(panel);
    TakeAll();
    PBC_Active = 1;
    OpenDisc(lists);
    EnterFirstList();
    TakeAll();
    clear_trace();
    for (int i = 0; i < 60; ++i) {
        RunFor(100);
        Notify(MCI_NOTIFY_SUCCESSFUL);
        EXPECT_FALSE(TakeActions().empty()) << i;
    }
    EXPECT_EQ(trace().find(kWaitLine), std::string::npos);
}

}  // namespace
}  // namespace pbctest
