// Timers: replacing an id, 0 ms, and dispatch while a modal box is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/messages.h"
#include "platform/win.h"
#include "tests/support/platform_test.h"

using namespace win;

namespace {

// Runs timers against a clock that moves only as far as the test lets it, and logs each firing as
// text: A13@1000 is ProcA called for id 13 at 1000 ms. All procedures append to this one list,
// which SetUp empties. The times are compared exactly, so each test relies on the clock standing
// at 0 when it starts.
std::vector<std::string> events;

void ProcA(HWND, UINT, UINT id, DWORD t) { events.push_back("A" + std::to_string(id) + "@" + std::to_string(t)); }
void ProcB(HWND, UINT, UINT id, DWORD t) { events.push_back("B" + std::to_string(id) + "@" + std::to_string(t)); }

LRESULT TimerWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_TIMER) {
        events.push_back("WM_TIMER" + std::to_string(w));
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

class TimerTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        events.clear();
        WNDCLASS wc;
        wc.lpfnWndProc = TimerWindowProc;
        wc.lpszClassName = "timer test";
        RegisterClass(&wc);
        hwnd = CreateWindow("timer test", "t", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    }
    HWND hwnd = 0;
};

TEST_F(TimerTest, StartingAnIdAgainReplacesProcedureAndPeriod) {
    SetTimer(hwnd, 13, 1000, ProcA);
    plat::run_for(1500);
    // The new period counts from this call at 1500: 1750, then 2000, while 2250 lies beyond the
    // end at 2100. ProcA, next due at 2000, must not appear.
    SetTimer(hwnd, 13, 250, ProcB);
    plat::run_for(600);
    EXPECT_EQ(events, (std::vector<std::string>{"A13@1000", "B13@1750", "B13@2000"}));
}

TEST_F(TimerTest, ZeroMillisecondsFiresAtTheNextPassAndKillStopsIt) {
    SetTimer(hwnd, 11, 0, ProcA);
    // Runs what is due without moving the clock, hence the time 0 below.
    plat::run_pending();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], "A11@0");
    KillTimer(hwnd, 11);
    // Drops the firings from before KillTimer, so that only later ones could fail the check.
    events.clear();
    plat::run_for(100);
    EXPECT_TRUE(events.empty());
}

TEST_F(TimerTest, WithoutAProcedureTheWindowGetsWM_TIMER) {
    SetTimer(hwnd, 10, 250, nullptr);
    // Due at 250 and 500; the next would be at 750.
    plat::run_for(520);
    EXPECT_EQ(events, (std::vector<std::string>{"WM_TIMER10", "WM_TIMER10"}));
}

TEST_F(TimerTest, TimersRunWhileAMessageBoxIsOpen) {
    SetTimer(hwnd, 14, 1000, ProcA);
    // The box answers itself with IDOK after 3500 ms, which leaves room for three firings but not
    // for the one at 4000.
    plat::headless::script_box({IDOK, 3500});
    EXPECT_EQ(MessageBox(hwnd, "text", "caption", MB_OK | MB_ICONHAND), IDOK);
    EXPECT_EQ(events, (std::vector<std::string>{"A14@1000", "A14@2000", "A14@3000"}));
    ASSERT_EQ(plat::headless::boxes().size(), 1u);
    EXPECT_EQ(plat::headless::boxes()[0].text, "text");
    EXPECT_EQ(plat::headless::boxes()[0].caption, "caption");
    EXPECT_EQ(plat::headless::boxes()[0].flags, MB_OK | MB_ICONHAND);
}

TEST_F(TimerTest, TimersDieWithTheirWindow) {
    SetTimer(hwnd, 13, 100, ProcA);
    // There is no KillTimer here: destroying the window has to remove its timers.
    DestroyWindow(hwnd);
    plat::run_for(500);
    EXPECT_TRUE(events.empty());
}

}  // namespace
