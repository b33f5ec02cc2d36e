// The control panel: skin drawing, buttons and hints, position bar and volume line, the
// transport and audio commands, the two dialogs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win.h"

// Skin and drawing.
void DrawSkinBitmap(win::HWND hWnd, win::HPALETTE hPal, int16_t id, int16_t x, int16_t y, int16_t w, int16_t h);
void DrawPanel(win::HWND hWnd);
void CreatePanelPalette();
void DrawBarTrack(win::HWND hWnd);
void DrawBarKnob(win::HWND hWnd);
void DrawPositionBar(win::HWND hWnd);
void KnobToStart(win::HWND hWnd);
void KnobToEnd(win::HWND hWnd);

// Buttons, hit testing and hints.
int16_t HitTestButton(int16_t x, int16_t y);
// Draws the down (pressed) or up face of a button, as the state says for buttons 5, 8 and 10;
// returns the bitmap id drawn (0 for a button without faces).
int16_t DrawButtonFace(win::HWND hWnd, int16_t id, bool down);
void LoadHintText(const char* file);
void TimerProcHint(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);

// The time on screen: "mm:ss / mm:ss" (elapsed / total), "track n  mm:ss / mm:ss" on a whole
// disc (track 1 the first MPEG track, as the device counts), "L0010 (id 3)  mm:ss / mm:ss" under
// playback control (the list as ListName names it; the time the item's). False when nothing is
// open or the device does not tell.
bool ReadTimeText(win::HWND hWnd, char* text, std::size_t size);
void FormatTimeText(char* out, std::size_t size, int32_t elapsed_ms, int32_t total_ms, const char* where);
// The hint over the position bar, read afresh at every tick of the hint timer while it shows.
void DrawTimeHint(win::HWND hWnd);
// Key O: the time line over the picture for two seconds; and for a moment after a seek or a
// jump, where a screen shows it.
void CommandShowTime(win::HWND hWnd);
void ShowTimeAfterSeek(win::HWND hWnd);
void TimerProcTimeLine(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
extern win::HWND Time_Line_Window;  // the window the line is over, 0 when none

// Position bar and volume line.
// Volume_Bar_Length and Seek_Step are in the panel's part of the player state (state/state.h).
void UpdatePositionBar(win::HWND hWnd);
void DragKnob(win::HWND hWnd, int16_t x, int16_t y);
void SeekFromKnob(win::HWND hWnd);
void DrawVolumeLine(win::HWND hWnd);
void TimerProcVolume(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);

// Transport and audio commands; each takes the window that receives the notifications.
void CommandEject(win::HWND hWnd);
void CommandPower(win::HWND hWnd);
void CommandMinimize(win::HWND hWnd);
void CommandConfig(win::HWND hWnd);
void CommandRepeat(win::HWND hWnd);
void CommandRestart(win::HWND hWnd);
void CommandAbout(win::HWND hWnd);
void CommandAudioChannel(win::HWND hWnd);
void CommandVolumeDown(win::HWND hWnd);
void CommandMute(win::HWND hWnd);
void CommandVolumeUp(win::HWND hWnd);
void CommandStop(win::HWND hWnd);
void CommandPlay(win::HWND hWnd);
void CommandPause(win::HWND hWnd);
void CommandFB(win::HWND hWnd, win::WPARAM keys);
void CommandFF(win::HWND hWnd, win::WPARAM keys);
void CommandPrevious(win::HWND hWnd);
void CommandNext(win::HWND hWnd);
void CommandCapture(win::HWND hWnd);
void CommandFull(win::HWND hWnd);
void CommandStopPBC(win::HWND hWnd);
void CommandPausePBC(win::HWND hWnd);
void CommandFBPBC(win::HWND hWnd, win::WPARAM keys);
void CommandFFPBC(win::HWND hWnd, win::WPARAM keys);

// Dialogs.
win::BOOL AboutDialogProc(win::HWND hDlg, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::BOOL SplashDialogProc(win::HWND hDlg, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
