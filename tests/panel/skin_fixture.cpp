/*
 * Gives each skin test reset player and skin state, a panel palette and a window painted by
 * DrawPanel, then undoes the test's resource changes. override_bitmap_from_file strips the file
 * header and hands the rest to override_resource, which notes the earlier bytes in saved_ and
 * keeps the new ones alive in held_. TearDown registers the saved bytes again before the platform
 * itself is torn down.
 */
#include "tests/panel/skin_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/core/messages.h"
#include "platform/resources.h"

using namespace win;

namespace skin_test {
namespace {

LRESULT PanelProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hWnd, &ps);
            DrawPanel(hWnd);
            EndPaint(hWnd, &ps);
            return 0;
        }
        // Nonzero reports the background as already erased, so the painting in WM_PAINT is all
        // that fills the window.
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProc(hWnd, msg, wParam, lParam);
    }
}

}  // namespace

void SkinTest::SetUp() {
    PlatformTest::SetUp();
    ResetPlayerState();
    ResetSkinState();
    hInst = 1;
    CreatePanelPalette();
}

void SkinTest::TearDown() {
    for (auto& [key, value] : saved_) plat::register_resource(key.first, key.second, value.first, value.second);
    saved_.clear();
    PlatformTest::TearDown();
}

HWND SkinTest::make_panel(int x, int y) {
    WNDCLASS wc;
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = "Skin Test Panel";
    RegisterClass(&wc);
    HWND h = CreateWindow("Skin Test Panel", "panel", WS_POPUP, x, y, 442, 100, 0, 0, hInst, nullptr);
    ShowWindow(h, SW_SHOW);
    plat::run_pending();
    return h;
}

void SkinTest::override_resource(int type, int id, std::vector<std::uint8_t> data) {
    const auto key = std::make_pair(type, id);
    // Only the first override of a key saves anything; a second would otherwise record the test's
    // own bytes as the original.
    if (!saved_.count(key)) {
        HRSRC r = FindResource(0, MAKEINTRESOURCE(id), MAKEINTRESOURCE(type));
        saved_[key] = r ? std::make_pair(LockResource(LoadResource(0, r)), static_cast<std::size_t>(SizeofResource(0, r)))
                        : std::make_pair(static_cast<const void*>(nullptr), std::size_t{0});
    }
    // When held_ grows, its inner vectors are moved and keep their buffers, so pointers registered
    // earlier stay valid.
    held_.push_back(std::move(data));
    plat::register_resource(type, id, held_.back().data(), held_.back().size());
}

void SkinTest::override_bitmap_from_file(int id, const std::string& bmp_path) {
    std::ifstream in(bmp_path, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unreadable file gives an empty vector and stops here, before begin() + 14 could pass the
    // end.
    ASSERT_GT(file.size(), 14u) << bmp_path;
    override_resource(RT_BITMAP, id, std::vector<std::uint8_t>(file.begin() + 14, file.end()));
}

std::string SkinTest::data_path(const std::string& relative) {
    const char* src = std::getenv("VORNET_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/panel_data/" + relative;
}

}  // namespace skin_test
