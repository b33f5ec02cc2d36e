// Whether a picture plays where the user can see it, so that the screen saver keeps away then
// and only then. What can show moving pictures (the MPEG device) makes itself known while it
// lives; the platform asks it now and then, and tells the backend within a second of a change.
// Player thread only.
#pragma once

#include "platform/win.h"

namespace plat {

class PictureActivity {
public:
    virtual ~PictureActivity() = default;
    // Pictures follow one another now (not paused, stopped, at an end, or on a still).
    virtual bool pictures_moving() const = 0;
    // The window they are shown in (0: none yet).
    virtual win::HWND picture_window() const = 0;
    // What the desktop is told keeps the screen awake ("Playing video"): a text that lives as
    // long as the program.
    virtual const char* activity_name() const = 0;
};

void add_picture_activity(PictureActivity* activity);
void remove_picture_activity(PictureActivity* activity);

// The first activity that plays in a window shown and not minimised; nullptr when none does.
const PictureActivity* visible_picture_activity();

}  // namespace plat
