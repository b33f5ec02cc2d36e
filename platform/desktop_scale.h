// How many screen pixels one of the skin's pixels takes: the desktop's own scale. The panel, its
// hints and boxes are drawn that many times larger (each pixel a square of pixels), while every
// position the player works with stays in the skin's own pixels.
#pragma once

#include <cstddef>
#include <optional>

namespace plat {

struct ScaleSources {
    const char* vornet_scale = nullptr;  // $VORNET_SCALE: the user's own choice
    const char* gdk_scale = nullptr;     // $GDK_SCALE: the desktop's, for every toolkit
    std::optional<double> xft_dpi;       // Xft.dpi (XSETTINGS, else the X resources)
};

inline constexpr int kMaxScale = 8;

// $VORNET_SCALE before $GDK_SCALE before the dots per inch (96 a step: 192 gives 2, 288 gives
// 3); a value that is no whole number from 1 to kMaxScale is passed over. 1 when nothing says.
int desktop_scale(const ScaleSources& sources);

// Xft.dpi in the X resources' text ("Xft.dpi:\t192" a line).
std::optional<double> dpi_in_resources(const char* text);
// Xft/DPI in the settings an XSETTINGS manager publishes (_XSETTINGS_SETTINGS, as read).
std::optional<double> dpi_in_xsettings(const unsigned char* data, std::size_t size);

}  // namespace plat
