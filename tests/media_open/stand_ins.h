// Stand-ins for routines of the disc, playback-control and panel folders that have not landed
// yet, so these tests link. Weak: a real definition linked in wins. Remove each once the real
// routine is there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win.h"

namespace standin {

struct AccessPSDCall {
    int16_t mode;
    uint16_t offset;
    int16_t pbc_active;  // PBC_Active at the time of the call
};

struct Wndproc20Call {
    win::UINT message;
    win::WPARAM wParam;
    win::LPARAM lParam;
};

// FindVCDDrive answers `find_vcd_result` (1: a Video CD 2.0 disc with playback control).
extern int16_t find_vcd_result;
extern int find_vcd_calls;
extern int reset_vcd_info_calls;
extern std::vector<AccessPSDCall> access_psd_calls;
// WndProcVCD20 records every message; a left-button release over the Open CDROM button runs the
// Open CDROM command of playback control, as the real procedure does.
extern std::vector<Wndproc20Call> wndproc20_calls;

void reset();

}  // namespace standin
