// Playback control: the PSD interpreter, its timers, selection by number and by mouse, navigation.
#pragma once

#include <cstdint>

#include "platform/win.h"

// Modes of AccessPSD.
constexpr int16_t PSD_FIRST = 100, PSD_PREVIOUS = 101, PSD_NEXT = 102, PSD_OFFSET = 103;

int16_t AccessPSD(win::HWND hWnd, int16_t mode, uint16_t offset);
int16_t GetFileInfo(win::HWND hWnd);

void TimerProcAccessItem(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
void TimerProcAccessPSD(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
void TimerProcSelectionTimeOut(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
void TimerProcAutoPause(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
int16_t WaitTimeToSeconds(uint8_t code);

void TimerProcNumber(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
int16_t ProcessVideoWindowMouseInput(win::HWND hWnd, int16_t x, int16_t y);

// Navigation under playback control.
int16_t CommandReturn(win::HWND hWnd);
int16_t CommandPreviousPBC(win::HWND hWnd);
int16_t CommandNextPBC(win::HWND hWnd);
int16_t CommandDefault(win::HWND hWnd);
