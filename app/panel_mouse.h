// The press-and-release protocol of the panel's buttons and the drags of the panel and the knob,
// shared by the panel's two window procedures. Under playback control the panel drag does not
// keep Panel_Dragging, and the buttons run their playback-control commands.
#pragma once

#include "platform/win.h"

// Runs the command of a button released over itself.
using ButtonCommandFn = void (*)(win::HWND hWnd, int16_t id, win::UINT message, win::WPARAM wParam,
                                 win::LPARAM lParam);

void PanelMouseMove(win::HWND hWnd, win::WPARAM wParam, win::LPARAM lParam, bool track_dragging);
void PanelButtonDown(win::HWND hWnd, win::LPARAM lParam, bool track_dragging);
void PanelButtonUp(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, bool track_dragging,
                   ButtonCommandFn run);
