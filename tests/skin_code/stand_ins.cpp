// Test-only stand-ins for routines of the panel that other parts of the program provide; each
// goes as soon as the real one is in the library. UpdatePositionBar asks the device for the
// position, as the real one does, so the tests see the refresh in the command log.
#include "panel/panel.h"

void UpdatePositionBar(win::HWND hWnd) {
    char reply[256];
    win::mciSendString("status mcidrv position ", reply, sizeof reply, hWnd);
}
