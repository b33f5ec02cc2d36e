// The selection areas over the picture (the key A) and the hand over them, on the demo disc with
// the real MPEG driver and the real clock: outlines on the screen's pixels only, never in the
// window's own pixels or in a capture; they follow the walk from the menu and back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "media/media.h"
#include "pbc/pbc.h"
#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"
#include "platform/host.h"
#include "platform/mci_device.h"
#include "platform/overlay.h"
#include "platform/picture_fit.h"
#include "tests/support/platform_test.h"

using namespace win;
namespace fs = std::filesystem;

namespace {

class SelectionAreasTest : public vtest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        plat::headless::use_real_clock(true);
        ResetPlayerState();
        ResetDiscState();
        plat::unmount_all();
        const std::string drv = windir + "/TAVEN32.DRV";
        vtest::write_file(drv, "driver");
        WritePrivateProfileString("MCI", "DUZIRadade", drv.c_str(), "system.ini");
        WritePrivateProfileString("MCI", "DODEdevav", (drv + " CDI/VCD").c_str(), "system.ini");
        std::snprintf(Program_Directory, sizeof Program_Directory, "%s", windir.c_str());
        pictures = windir + "/pictures";
        fs::create_directories(pictures);
        setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);

        WNDCLASS panel_class;
        panel_class.lpfnWndProc = WndProcVCD;
        panel_class.lpszClassName = "VCD Vornet";
        RegisterClass(&panel_class);
        PBC_Active = 1;  // the panel's creation needs no skin here
        hWND_panel = panel = CreateWindow("VCD Vornet", "VCD Vornet", WS_POPUPWINDOW, 50, 50, 442, 100, 0, 0, 0, nullptr);
        InitVideoWindowClass(panel);
        Direct_Driver = 1;
        Screen_Width = 1024;
        Screen_Height = 768;
        Metric_CXFrame = Metric_CYFrame = 4;
        Metric_CYCaption = 20;
        lpfnTimerProcNumber = MakeProcInstance(TimerProcNumber, hInst);
        lpfnTimerProcAccessPSD = MakeProcInstance(TimerProcAccessPSD, hInst);
        lpfnTimerProcAccessItem = MakeProcInstance(TimerProcAccessItem, hInst);
        lpfnTimerProcSelectionTimeOut = MakeProcInstance(TimerProcSelectionTimeOut, hInst);
        lpfnTimerProcAutoPause = MakeProcInstance(TimerProcAutoPause, hInst);

        const char* dir = std::getenv("VORNET_FIXTURES");
        const plat::MountResult r = plat::mount_source(std::string(dir ? dir : "") + "/demo.cue");
        ASSERT_TRUE(r) << r.error;
        letter = r.letter();
        InitDiscAccess();
        CommandOpenCDROM20(panel, WM_LBUTTONUP, 0, 0);
        ASSERT_EQ(PBC_Active, 1) << trace();
        ASSERT_NE(hWND_video, 0);
    }
    void TearDown() override {
        CloseDriver(panel);
        plat::close_all_mci_devices();
        ResetPlayerState();
        ResetDiscState();
        plat::unmount_all();
        unsetenv("XDG_PICTURES_DIR");
        PlatformTest::TearDown();
    }

    bool RunUntil(const std::function<bool()>& done, std::uint32_t timeout_ms) {
        const std::uint32_t end = plat::now_ms() + timeout_ms;
        while (!done()) {
            if (static_cast<std::int32_t>(end - plat::now_ms()) <= 0) return false;
            plat::run_for(10);
        }
        return true;
    }
    bool Loaded(const std::string& file) {
        return std::string(1, letter) + ":\\" + file == Current_File && Is_Playing == 1;
    }
    void Type(char c) {
        plat::headless::type(hWND_video, c);
        plat::run_pending();
    }

    // The window's own pixels and what the screen shows of it.
    struct Screen {
        std::vector<std::uint32_t> own;
        const plat::Framebuffer* shown = nullptr;
        int w = 0, h = 0;
        std::uint32_t Own(int x, int y) const { return own[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; }
        std::uint32_t Shown(int x, int y) const { return shown->pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; }
    };
    Screen Look() {
        Screen s;
        EXPECT_TRUE(plat::read_client_pixels(hWND_video, s.own, s.w, s.h));
        s.shown = plat::headless::presented(hWND_video);
        EXPECT_NE(s.shown, nullptr);
        if (s.shown) EXPECT_EQ(s.shown->pixels.size(), s.own.size());
        return s;
    }
    bool NothingOver(const Screen& s) { return s.shown && s.shown->pixels == s.own; }
    // Points on the outline of an area (in 255ths), one a side, and one in its middle.
    struct Points {
        std::vector<std::pair<int, int>> border;
        std::pair<int, int> middle;
    };
    Points Of(int x1, int y1, int x2, int y2, int w, int h) {
        const RECT r = plat::overlay_box_rect({x1, y1, x2, y2, "", false}, w, h);
        const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        return {{{mx, r.top}, {mx, r.bottom - 1}, {r.left, my}, {r.right - 1, my}}, {mx, my}};
    }
    std::vector<std::string> Captures() {
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(pictures)) files.push_back(vtest::read_file(e.path().string()));
        return files;
    }

    HWND panel = 0;
    char letter = 0;
    std::string pictures;
};

TEST_F(SelectionAreasTest, TheKeyAOutlinesTheMenusAreasOnTheScreenOnly) {
    ASSERT_TRUE(RunUntil([&] { return Loaded("SEGMENT\\ITEM0001.DAT") && plat::headless::presented(hWND_video); }, 3000));
    // Held still, so every look sees the same picture.
    Type(' ');
    ASSERT_TRUE(RunUntil([] { return Is_Paused == 1; }, 1000));
    plat::run_for(200);

    // Off: nothing is asked or drawn; the screen shows the window's own pixels.
    EXPECT_EQ(plat::overlay_provider(), nullptr);
    Screen off = Look();
    EXPECT_TRUE(NothingOver(off));
    Type('c');
    ASSERT_EQ(Captures().size(), 1u) << trace();

    // On: the outlines of the four selections (base 1) and of previous, next and return; the
    // middle of an area and the window's own pixels are untouched.
    Type('a');
    EXPECT_EQ(Selection_Areas_Shown, 1);
    Screen on = Look();
    ASSERT_TRUE(on.shown);
    struct Area {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Area areas[] = {{"selection 1", 10, 10, 122, 100}, {"selection 4", 133, 110, 245, 200},
                          {"prev", 0, 216, 60, 250},        {"return", 64, 216, 126, 250},
                          {"next", 196, 216, 255, 250}};
    for (const Area& a : areas) {
        const Points p = Of(a.x1, a.y1, a.x2, a.y2, on.w, on.h);
        for (auto [x, y] : p.border)
            EXPECT_NE(on.Shown(x, y), on.Own(x, y)) << a.what << " at " << x << "," << y;
        EXPECT_EQ(on.Shown(p.middle.first, p.middle.second), on.Own(p.middle.first, p.middle.second)) << a.what;
    }
    EXPECT_EQ(on.own, off.own);

    // A capture while they are shown has none of them: the same picture as before.
    Type('c');
    const std::vector<std::string> both = Captures();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], both[1]);

    // Off again: the screen is the window's pixels once more.
    Type('a');
    EXPECT_EQ(Selection_Areas_Shown, 0);
    EXPECT_EQ(plat::overlay_provider(), nullptr);
    EXPECT_TRUE(NothingOver(Look()));
}

TEST_F(SelectionAreasTest, TheOutlinesFollowTheWalkAndTheHandShowsOverAnArea) {
    ASSERT_TRUE(RunUntil([&] { return Loaded("SEGMENT\\ITEM0001.DAT") && plat::headless::presented(hWND_video); }, 3000));
    Type('a');
    ASSERT_FALSE(NothingOver(Look()));

    // A play list has no areas: the outlines go with the menu, even before its picture comes.
    Type('2');
    ASSERT_TRUE(RunUntil([&] { return Loaded("MPEGAV\\AVSEQ02.DAT"); }, 1000)) << Current_File;
    EXPECT_TRUE(NothingOver(Look()));
    plat::run_for(300);
    EXPECT_TRUE(NothingOver(Look()));
    // Return to the menu: they are back with its picture.
    Type('r');
    ASSERT_TRUE(RunUntil([&] { return Loaded("SEGMENT\\ITEM0001.DAT"); }, 1000)) << Current_File;
    plat::run_for(300);
    const Screen menu = Look();
    const Points one = Of(10, 10, 122, 100, menu.w, menu.h);
    EXPECT_NE(menu.Shown(one.border[0].first, one.border[0].second), menu.Own(one.border[0].first, one.border[0].second));

    // The hand over an area, the arrow between areas and over the panel.
    struct Move {
        HWND where;
        int x255, y255;  // in 255ths of the video window, or panel pixels
        plat::CursorKind cursor;
    };
    RECT client;
    GetClientRect(hWND_video, &client);
    const Move moves[] = {{hWND_video, 66, 55, plat::CursorKind::hand},   // selection 1
                          {hWND_video, 127, 55, plat::CursorKind::arrow},  // between 1 and 2
                          {hWND_video, 30, 233, plat::CursorKind::hand},   // prev
                          {panel, 20, 20, plat::CursorKind::arrow},        // moved on to the panel
                          {hWND_video, 190, 150, plat::CursorKind::hand}}; // selection 4
    for (const Move& m : moves) {
        const int x = m.where == panel ? m.x255 : m.x255 * client.right / 255;
        const int y = m.where == panel ? m.y255 : m.y255 * client.bottom / 255;
        plat::headless::mouse(m.where, plat::MouseKind::move, x, y);
        plat::run_pending();
        EXPECT_EQ(plat::headless::cursor(), m.cursor) << m.x255 << "," << m.y255;
    }

    // A window wider than the picture: the hand follows the picture between its black bars, as
    // a click does; over the bar beside selection 1 it is the arrow.
    RECT frame;
    GetWindowRect(hWND_video, &frame);
    MoveWindow(hWND_video, frame.left, frame.top, (frame.right - frame.left) + client.right, frame.bottom - frame.top,
               TRUE);
    plat::run_pending();
    GetClientRect(hWND_video, &client);
    const plat::PictureRect pic = plat::fit_picture(Source_Width, Source_Height, client.right, client.bottom);
    ASSERT_GT(pic.x, 66 * pic.width / 255) << "no bar wide enough beside the picture";
    struct Point {
        int x, y;
        plat::CursorKind cursor;
    };
    for (const Point& p : {Point{66 * pic.width / 255, 55 * pic.height / 255, plat::CursorKind::arrow},
                           Point{pic.x + 66 * pic.width / 255, 55 * pic.height / 255, plat::CursorKind::hand},
                           Point{pic.x + 127 * pic.width / 255, 55 * pic.height / 255, plat::CursorKind::arrow}}) {
        plat::headless::mouse(hWND_video, plat::MouseKind::move, p.x, p.y);
        plat::run_pending();
        EXPECT_EQ(plat::headless::cursor(), p.cursor) << p.x << "," << p.y;
        int16_t rx = 0, ry = 0;
        ASSERT_TRUE(PointOnSource(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), &rx, &ry));
        bool clicked = false;
        for (uint16_t i = 0; i < PSD.item_num; ++i)
            clicked = clicked || SourcePointInArea(Item_Table[i].x1, Item_Table[i].y1, Item_Table[i].x2, Item_Table[i].y2, rx, ry);
        EXPECT_EQ(clicked, p.cursor == plat::CursorKind::hand) << "the click and the hand disagree at " << p.x;
    }
}

}  // namespace
