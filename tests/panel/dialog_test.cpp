// The two dialogs and the dialog manager under them: the start-up picture (placed in the middle
// of the screen, gone after 2 s, at a click, Enter or Esc) and the About box (centred, closed by
// Enter, Esc, its OK button or the window manager), driven by clicks and keys through the
// headless backend while the box's modal loop runs.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <map>
#include <string>

#include "platform/core/font.h"
#include "platform/core/messages.h"
#include "platform/dialog.h"
#include "tests/panel/skin_fixture.h"

using namespace win;

namespace skin_test {
namespace {

// Actions at given clock times, run by timers of no window while a box is open.
std::map<UINT, std::function<void()>>& actions() {
    // A function-local static is built at the first call, so no start-up order between globals
    // matters.
    static std::map<UINT, std::function<void()>> a;
    return a;
}
// Makes each action a one-shot. The timer is killed first because it would otherwise repeat, and
// the entry is copied out and erased before the call, so the action may itself schedule more. A
// timer whose entry was cleared in the meantime finds an empty function here, which is skipped.
void RunAction(HWND, UINT, UINT id, DWORD) {
    KillTimer(0, id);
    auto f = actions()[id];
    actions().erase(id);
    if (f) f();
}
// Takes a time on the GetTickCount clock, not a delay: At(1999, f) with the clock at 300 sets a
// timer of 1699 ms. The time must not have passed yet, since the difference is unsigned. Ids count
// up from 500 and are not reused, and the code relies on the timer call passing the same id to
// RunAction, which looks the action up by it.
void At(std::uint32_t ms, std::function<void()> f) {
    static UINT next = 500;
    const UINT id = next++;
    actions()[id] = std::move(f);
    SetTimer(0, id, static_cast<UINT>(ms - GetTickCount()), RunAction);
}

// One message as it reached the dialog procedure, stored before that procedure handled it.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
};
std::vector<Seen>& seen() {
    static std::vector<Seen> s;
    return s;
}
// The real dialog procedure behind Recording. It is called without a check, so it has to be set
// before DialogBox sends its first message; splash() and about() do that.
DLGPROC g_inner = nullptr;
// Logs first and forwards second, so the message that ends the dialog is in the log as well.
BOOL Recording(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    seen().push_back({message, wParam, lParam, GetTickCount()});
    return g_inner(hDlg, message, wParam, lParam);
}
int Count(UINT message) {
    int n = 0;
    for (const Seen& s : seen()) n += s.message == message;
    return n;
}

// The owner of the boxes: counts the input it gets.
int g_owner_input = 0;
int g_owner_ticks = 0;
// A click counts twice, once for the press and once for the release, which is why a single click
// later gives a count of 2.
LRESULT OwnerProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_CHAR || msg == WM_KEYDOWN) ++g_owner_input;
    return DefWindowProc(hWnd, msg, wParam, lParam);
}
void OwnerTick(HWND, UINT, UINT, DWORD) { ++g_owner_ticks; }

class Dialogs : public SkinTest {
protected:
    // The log, the pending actions and the counters are globals that outlive a test, so they are
    // emptied here. Messages caused by showing the owner are handled before a test starts, which
    // keeps them out of what it observes.
    void SetUp() override {
        SkinTest::SetUp();
        actions().clear();
        seen().clear();
        g_owner_input = g_owner_ticks = 0;
        WNDCLASS wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "Dialog Test Owner";
        RegisterClass(&wc);
        owner = CreateWindow("Dialog Test Owner", "owner", WS_POPUP, 50, 50, 442, 100, 0, 0, hInst, nullptr);
        ShowWindow(owner, SW_SHOW);
        plat::run_pending();
        screen(1024, 768);
    }
    // Sets the size in two places, the headless backend and the program's own 16-bit globals. They
    // have to agree, or a window could be centred for one screen and checked against another.
    void screen(int w, int h) {
        plat::headless::set_screen(w, h);
        Screen_Width = static_cast<int16_t>(w);
        Screen_Height = static_cast<int16_t>(h);
    }
    // Returns only once the picture has ended, because DialogBox runs its own loop. Whatever a
    // test wants to do meanwhile has to be scheduled with At beforehand.
    int splash() {
        g_inner = SplashDialogProc;
        return DialogBox(hInst, MAKEINTRESOURCE(212), owner, Recording);
    }
    int about() {
        g_inner = AboutDialogProc;
        return DialogBox(hInst, MAKEINTRESOURCE(202), owner, Recording);
    }
    HWND owner = 0;
};

// ----- the start-up picture -----------------------------------------------------------------

TEST_F(Dialogs, StartUpPictureIsCentredAndEndsAfterTwoSeconds) {
    struct Case {
        int screen_w, screen_h, x, y;
    };
    // The picture is 400 x 300, so 640 x 480 gives (640 - 400) / 2 = 120 and (480 - 300) / 2 = 90.
    // A screen smaller than the picture gives negative positions, (320 - 400) / 2 = -40, and one
    // spare pixel is rounded away: (401 - 400) / 2 = 0.
    const Case cases[] = {{640, 480, 120, 90}, {1024, 768, 312, 234}, {320, 240, -40, -30}, {401, 301, 0, 0}};
    for (const Case& c : cases) {
        seen().clear();
        screen(c.screen_w, c.screen_h);
        RECT shown{};
        HWND dlg = 0;
        const DWORD start = GetTickCount();
        // The window has to be measured from inside the loop: by the time splash() returns it is
        // destroyed.
        At(start + 100, [&] {
            dlg = GetActiveWindow();
            GetWindowRect(dlg, &shown);
        });
        EXPECT_EQ(splash(), 0);
        EXPECT_EQ(GetTickCount() - start, 2000u) << c.screen_w;
        EXPECT_EQ(shown.left, c.x);
        EXPECT_EQ(shown.top, c.y);
        EXPECT_EQ(shown.right - shown.left, 400);
        EXPECT_EQ(shown.bottom - shown.top, 300);
        ASSERT_FALSE(seen().empty());
        EXPECT_EQ(seen().front().message, WM_INITDIALOG);
        // Exactly one timer message: the first one ends the picture, and no second one follows it.
        EXPECT_EQ(Count(WM_TIMER), 1);
        EXPECT_FALSE(IsWindow(dlg));
    }
}

TEST_F(Dialogs, StartUpPictureShowsBitmap213) {
    Image shown;
    At(100, [&] { shown = window_pixels(GetActiveWindow()); });
    splash();
    const Image expected = skin_bitmap(213);
    // skin_bitmap returns an empty image when the file can't be read; this check stops the test
    // there instead of comparing against nothing.
    ASSERT_EQ(expected.width, 400);
    EXPECT_TRUE(same_image(shown, expected, "panel-splash"));
    EXPECT_NE(Splash_Palette, 0);
}

TEST_F(Dialogs, AClickEndsTheStartUpPictureAndItsTimerNeverFires) {
    // One millisecond before the two-second timer is due, given that the clock still reads 0 when
    // the picture opens.
    At(1999, [] { plat::headless::click(GetActiveWindow(), 200, 150); });
    EXPECT_EQ(splash(), 0);
    EXPECT_EQ(GetTickCount(), 1999u);
    EXPECT_EQ(Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Count(WM_TIMER), 0);
    const std::size_t calls = seen().size();
    // Runs well past the moment when the timer would have fired. The log must not grow, so the
    // timer has to be gone along with the window.
    plat::run_for(5000);
    EXPECT_EQ(seen().size(), calls);
    EXPECT_EQ(g_owner_input, 0);  // the click went to the picture, not to the panel behind it
}

TEST_F(Dialogs, EnterOrEscEndsTheStartUpPicture) {
    for (char key : {'\r', '\x1b'}) {
        seen().clear();
        const DWORD start = GetTickCount();
        At(start + 300, [key] { plat::headless::type(GetActiveWindow(), key); });
        EXPECT_EQ(splash(), 0);
        EXPECT_EQ(GetTickCount() - start, 300u);
        // Both keys arrive as a WM_COMMAND, Enter as IDOK and Esc as IDCANCEL, and the picture
        // ends on either.
        ASSERT_EQ(Count(WM_COMMAND), 1);
        for (const Seen& s : seen())
            if (s.message == WM_COMMAND) {
                EXPECT_EQ(s.wParam, key == '\r' ? IDOK : IDCANCEL);
            }
        EXPECT_EQ(Count(WM_TIMER), 0);
    }
}

// ----- the About box ----------------------------------------------------------------------------

// The About box's client size as its template gives it: 155 x 87 dialog units of a 10-point font.
std::pair<int, int> AboutClientSize() {
    // 10 points at 96 dots per inch with half of 72 added for rounding: 996 / 72 gives 13 pixels.
    const int px = (10 * 96 + 36) / 72;
    const plat::TextSize letters = plat::measure_text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", px);
    // The base units of the font. The string has 52 letters, so width / 26 is twice the average
    // width, and adding 1 before halving rounds it: a width of 364 gives 14, then 15 / 2 = 7.
    const int bx = (letters.width / 26 + 1) / 2, by = letters.height;
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height, both rounded to nearest. With bases of 7 and 16 the result is 1087 / 4 = 271 by
    // 1396 / 8 = 174.
    return {(155 * bx + 2) / 4, (87 * by + 4) / 8};
}

TEST_F(Dialogs, AboutOpensCentredAndEnterClosesIt) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{640, 480}, std::pair{1920, 1080}}) {
        screen(w, h);
        RECT rect{}, client{};
        char title[64] = {};
        std::optional<plat::WindowView> view;
        const DWORD start = GetTickCount();
        // Everything is read before Enter is typed, since that key ends the box and its window.
        At(start + 100, [&] {
            HWND dlg = GetActiveWindow();
            GetWindowRect(dlg, &rect);
            GetClientRect(dlg, &client);
            GetWindowText(dlg, title, sizeof title);
            view = plat::headless::view(dlg);
            plat::headless::type(dlg, '\r');
        });
        EXPECT_EQ(about(), 0);
        EXPECT_EQ(GetTickCount() - start, 100u);
        const int ww = rect.right - rect.left, wh = rect.bottom - rect.top;
        // Centring goes by the outer rectangle, frame and title included, while the template's
        // size is checked against the client area below.
        EXPECT_EQ(rect.left, (w - ww) / 2) << w;
        EXPECT_EQ(rect.top, (h - wh) / 2) << h;
        EXPECT_STREQ(title, "About VCD Vornet");
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->decorated);
        EXPECT_EQ(view->show, plat::ShowState::normal);
        EXPECT_EQ(client.right, AboutClientSize().first);
        EXPECT_EQ(client.bottom, AboutClientSize().second);
    }
}

TEST_F(Dialogs, AboutClosesByEscItsButtonAndTheWindowManager) {
    struct Case {
        const char* what;
        std::function<void(HWND)> act;
        WPARAM command;
    };
    // Each way of closing must end in one WM_COMMAND with the id given here, so closing through
    // the window manager counts as Cancel.
    const std::vector<Case> cases = {
        {"Esc", [](HWND d) { plat::headless::type(d, '\x1b'); }, IDCANCEL},
        {"OK button", [](HWND d) {
             // The middle of the button: 57 + 20, 66 + 7 dialog units.
             const int px = (10 * 96 + 36) / 72;
             const plat::TextSize t = plat::measure_text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", px);
             const int bx = (t.width / 26 + 1) / 2, by = t.height;
             // With base units of 7 and 16 this is the point (134, 146) in client pixels.
             plat::headless::click(d, 77 * bx / 4, 73 * by / 8);
         }, IDOK},
        {"close", [](HWND d) { plat::input_close(d); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        seen().clear();
        HWND dlg = 0, ok = 0;
        At(GetTickCount() + 100, [&] {
            dlg = GetActiveWindow();
            // The handle is taken while the box exists, because the check of lParam after the loop
            // needs it.
            ok = GetDlgItem(dlg, IDOK);
            c.act(dlg);
        });
        EXPECT_EQ(about(), 0) << c.what;
        ASSERT_EQ(Count(WM_COMMAND), 1) << c.what;
        for (const Seen& s : seen())
            if (s.message == WM_COMMAND) {
                EXPECT_EQ(s.wParam, c.command) << c.what;
                if (c.command == IDOK) {
                    // A button's notification carries the control's handle in the low word of
                    // lParam and the notification code in the high word.
                    EXPECT_EQ(s.lParam, MAKELPARAM(ok, BN_CLICKED)) << c.what;
                }
            }
        EXPECT_NE(ok, 0);
        EXPECT_FALSE(IsWindow(dlg));
    }
}

TEST_F(Dialogs, APressOnOkReleasedElsewhereDoesNothing) {
    const int px = (10 * 96 + 36) / 72;
    const plat::TextSize t = plat::measure_text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", px);
    const int bx = (t.width / 26 + 1) / 2, by = t.height;
    At(100, [&] {
        HWND d = GetActiveWindow();
        plat::headless::mouse(d, plat::MouseKind::left_down, 77 * bx / 4, 73 * by / 8);
        // The point (5, 5) lies outside the button, so letting go there must cancel the press.
        plat::headless::mouse(d, plat::MouseKind::left_up, 5, 5);
    });
    // Enter ends the box in the end. The finish at exactly 300 ms and the single WM_COMMAND
    // together prove that the press and release at 100 ms sent none.
    At(300, [] { plat::headless::type(GetActiveWindow(), '\r'); });
    about();
    EXPECT_EQ(GetTickCount(), 300u);
    EXPECT_EQ(Count(WM_COMMAND), 1);
}

TEST_F(Dialogs, WhileAboutIsOpenTimersRunAndTheOwnerTakesNoInput) {
    SetTimer(owner, 99, 50, OwnerTick);
    At(100, [&] {
        plat::headless::click(owner, 20, 20);
        plat::headless::type(owner, 'p');
    });
    At(400, [] { plat::headless::type(GetActiveWindow(), '\r'); });
    about();
    // A 50 ms timer started at clock 0 is due at 50, 100 and so on up to 400, which makes 8 ticks;
    // the last falls at the same time as Enter.
    EXPECT_EQ(g_owner_ticks, 8);
    EXPECT_EQ(g_owner_input, 0);
    EXPECT_EQ(GetActiveWindow(), owner);
    // The owner takes input again once the box is gone. A count of exactly 2, press and release,
    // also shows that the input sent while the box was open was not kept for later.
    plat::headless::click(owner, 20, 20);
    plat::run_pending();
    EXPECT_EQ(g_owner_input, 2);
}

TEST_F(Dialogs, AboutShowsItsIconTextsAndButton) {
    Image shown;
    HWND dlg = 0;
    At(100, [&] {
        dlg = GetActiveWindow();
        shown = window_pixels(dlg);
        plat::headless::type(dlg, '\r');
    });
    about();
    const int px = (10 * 96 + 36) / 72;
    const plat::TextSize t = plat::measure_text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", px);
    const int bx = (t.width / 26 + 1) / 2, by = t.height;
    // Dialog units to pixels with the rounding of AboutClientSize: with a base width of 7, X(23)
    // is (161 + 2) / 4 = 40.
    auto X = [&](int du) { return (du * bx + 2) / 4; };
    auto Y = [&](int du) { return (du * by + 4) / 8; };
    const char* src = std::getenv("VORNET_SOURCE_DIR");
    auto icon = read_bmp(std::string(src ? src : ".") + "/resources/icons/201.bmp");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(same_image(shown.crop(X(23), Y(12), icon->width, icon->height), *icon, "panel-about-icon"));
    // Each text line has dark ink inside its rectangle.
    struct Box {
        int x, y, cx, cy;
    };
    // Positions and sizes in dialog units; the last one is the OK button, whose middle the other
    // tests click.
    for (const Box& b : {Box{45, 10, 90, 10}, Box{53, 20, 77, 11}, Box{12, 43, 142, 8}, Box{32, 54, 104, 8},
                         Box{57, 66, 41, 14}}) {
        int dark = 0;
        // Tests the low byte, which is blue. The face colour has 0xC8 there and so does not count
        // as dark.
        for (int y = Y(b.y); y < Y(b.y + b.cy); ++y)
            for (int x = X(b.x); x < X(b.x + b.cx); ++x) dark += (shown.at(x, y) & 0xFF) < 0x60;
        EXPECT_GT(dark, 10) << b.x << "," << b.y;
    }
    // Background elsewhere: the dialog's face colour.
    EXPECT_EQ(shown.at(2, shown.height - 3), 0xD4D0C8u);
}

TEST_F(Dialogs, QuitDuringABoxEndsItAndReachesTheOuterLoop) {
    At(100, [] { PostQuitMessage(3); });
    // The quit message breaks the modal loop, which reports -1 instead of a dialog result. The
    // message must be put back with its exit code, or the program's main loop would never see it.
    EXPECT_EQ(about(), -1);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3);
}

TEST_F(Dialogs, UnknownTemplatesAndWindowsAreRefused) {
    EXPECT_EQ(DialogBox(hInst, MAKEINTRESOURCE(777), owner, AboutDialogProc), -1);
    // The owner is an ordinary window, so the dialog functions have to turn it down rather than
    // treat it as a box.
    EXPECT_EQ(EndDialog(owner, 0), FALSE);
    EXPECT_EQ(GetDlgItem(owner, IDOK), 0);
    HRSRC r = FindResource(hInst, MAKEINTRESOURCE(202), MAKEINTRESOURCE(RT_DIALOG));
    ASSERT_NE(r, 0);
    const auto* t = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(hInst, r)));
    // The same 155 x 87 units from which AboutClientSize works out its expected pixels.
    EXPECT_EQ(t->cx, 155);
    EXPECT_EQ(t->cy, 87);
    EXPECT_STREQ(t->caption, "About VCD Vornet");
}

}  // namespace
}  // namespace skin_test
