// A control panel made as the program makes it (class "VCD Vornet", WndProcVCD, its WM_CREATE),
// on the headless backend with the scripted MCI device, and the small moves a user makes on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/support/platform_test.h"
#include "tests/support/scripted_mci.h"

namespace vtest {

// Client points of the buttons (inside every hit area and pad band).
namespace at {
struct Point {
    int x, y;
};
constexpr Point Eject{30, 20}, Power{30, 50}, Minimize{30, 80}, Config{80, 45}, Repeat{117, 45},
    Restart{155, 45}, About{188, 45}, AudioChannel{70, 80}, VolumeDown{100, 80}, Mute{150, 80},
    VolumeUp{190, 80}, OpenCDROM{235, 50}, OpenFile{235, 77}, Stop{300, 12}, Play{300, 50},
    Pause{300, 82}, FB{270, 35}, FF{330, 35}, Previous{270, 60}, Next{330, 60}, Capture{370, 84},
    Full{418, 84}, Background{100, 95};
constexpr Point Digit(int d) {
    return d == 0 ? Point{393, 84} : Point{370 + 24 * ((d - 1) % 3), 18 + 22 * ((d - 1) / 3)};
}
}  // namespace at

class PanelTest : public PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Media as the opening commands leave it.
    void OpenFile(int32_t length_ms = 1200000);
    void OpenWholeDisc(int16_t last_track);
    // The video window as the opening commands make it (source size, centred, normal size).
    win::HWND MakeVideoWindow(int16_t width = 352, int16_t height = 240);

    // Mouse on the panel (client coordinates); each step is dispatched at once.
    void Press(at::Point p, bool shift = false, bool ctrl = false);
    void Release(at::Point p, bool shift = false, bool ctrl = false);
    void Move(at::Point p);
    void Click(at::Point p, bool shift = false, bool ctrl = false);
    // A key typed in a window (the panel when 0).
    void Type(char ch, bool ctrl = false, win::HWND hwnd = 0);

    // The commands sent since the last Mark().
    void Mark() { mark_ = mci->log().size(); }
    std::vector<std::string> Sent() const { return mci->since(mark_); }

    win::HWND panel = 0;
    std::optional<ScriptedMci> mci;

private:
    std::size_t mark_ = 0;
};

// The pixel at a client point of a window's framebuffer (XRGB).
uint32_t Pixel(win::HWND hwnd, int x, int y);

}  // namespace vtest
