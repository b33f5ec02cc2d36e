// Where a picture goes in a window's client area: as large as it fits at its own shape,
// centred, with black bars beside or above and below it. An area within two pixels of the
// picture's shape is filled whole (window sizes are rounded to whole pixels).
#pragma once

namespace plat {

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};

inline PictureRect fit_picture(int picture_width, int picture_height, int area_width, int area_height) {
    PictureRect r{0, 0, area_width, area_height};
    if (picture_width <= 0 || picture_height <= 0 || area_width <= 0 || area_height <= 0) return r;
    const long long pw = picture_width, ph = picture_height;
    // Width at the area's height, rounded; if it does not fit, the height at the area's width.
    const long long w_at_h = (area_height * pw * 2 + ph) / (ph * 2);
    if (w_at_h <= area_width) {
        if (area_width - w_at_h > 2) {
            r.width = static_cast<int>(w_at_h);
            r.x = (area_width - r.width) / 2;
        }
    } else {
        const long long h_at_w = (area_width * ph * 2 + pw) / (pw * 2);
        if (area_height - h_at_w > 2) {
            r.height = static_cast<int>(h_at_w);
            r.y = (area_height - r.height) / 2;
        }
    }
    return r;
}

}  // namespace plat
