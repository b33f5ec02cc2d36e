// Playback control: the PSD interpreter, its timers, selection by number and by mouse, navigation.
#pragma once

#include <cstdint>

#include "platform/win.h"

// Modes of AccessPSD.
constexpr int16_t PSD_FIRST = 100, PSD_PREVIOUS = 101, PSD_NEXT = 102, PSD_OFFSET = 103;

// The two default offsets that stand for the selection of the entry point being played.
constexpr uint16_t PSD_MULTI_DEFAULT = 0xFFFE, PSD_MULTI_DEFAULT_NO_NUMBERS = 0xFFFD;

// Posted to the panel when a walk reaches the end list of a disc that is one of a set of
// discs; wParam 1: the next disc of the set plays on from here.
constexpr win::UINT WM_VCD_NEXT_VOLUME = win::WM_USER + 20;

// Notify code of the MPEG driver: the stream reached an auto-pause point.
constexpr win::WPARAM MCI_NOTIFY_AUTO_PAUSE = 16;

// The entry point being played among the entry points of its track (-1: none).
extern int16_t Current_Entry;
// The offset of the list in PSD (0 for the first list): a chain of skipped items ends when it
// comes back to a list it has already left.
extern uint16_t PSD_Offset;
// 1 while a play list waits before starting the item at PL_item_index (the wait after the item
// before it, timed or endless); Next then starts that item instead of passing over it.
extern int16_t PL_Item_Waiting;
// The random generator's state: 1 when the program starts, never seeded.
extern uint32_t Random_State;

// Enters a list and starts its first play item. Result 0.
int16_t AccessPSD(win::HWND hWnd, int16_t mode, uint16_t offset);
// Starts the current play item of PSD. 1 when it has no file on the disc, otherwise 0.
int16_t GetFileInfo(win::HWND hWnd);
// Whether the list at `offset` was entered less than a second ago: a step at once into it would
// take the walk round lists that play nothing, as fast as the machine goes.
bool WalkComesRoundAtOnce(uint16_t offset);
// The step a procedure of Timer_VCD20 takes, a second from now instead of at once.
void WaitBeforeGoingRound(win::HWND hWnd, win::FARPROC procedure);

// The four procedures of Timer_VCD20; each counts Timer_VCD20_Counter down once a second.
void TimerProcAccessItem(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
void TimerProcAccessPSD(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
void TimerProcSelectionTimeOut(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
void TimerProcAutoPause(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
int16_t WaitTimeToSeconds(uint8_t code);
// The time-out step of a selection list whose loops are done: its time-out list, or a random
// selection when it has none.
void SelectionTimeOut(win::HWND hWnd);
// The program's random generator: 0..32767, the same sequence in every run.
int16_t RandomNumber();

void TimerProcNumber(win::HWND hWnd, win::UINT msg, win::UINT id, win::DWORD time);
// A digit ('0'..'9') from a key or a digit button, for the selection by number: collected while
// playback control is on (or before the first medium, or for a whole disc opened as such), and
// taken by TimerProcNumber 1.5 s after the last one, at once when the number is complete.
void AddNumberKey(win::HWND hWnd, char digit);
int16_t ProcessVideoWindowMouseInput(win::HWND hWnd, int16_t x, int16_t y);

// Stops the play item that plays or is paused: a CD audio track is stopped and closed, an MPEG
// item stopped.
void StopPlayItem(win::HWND hWnd);

// Navigation under playback control.
int16_t CommandReturn(win::HWND hWnd);
int16_t CommandPreviousPBC(win::HWND hWnd);
int16_t CommandNextPBC(win::HWND hWnd);
int16_t CommandDefault(win::HWND hWnd);

// The current menu's selection areas outlined over the picture, with their numbers and the
// names of previous, next, return and default: switched on and off by the key A. While on,
// the outlines follow the walk from list to list; they are drawn on the way to the screen, so
// a capture of the picture never holds them.
extern int16_t Selection_Areas_Shown;
void CommandSelectionAreas(win::HWND hWnd);
// Draws the outlines again after the current list changed (no new picture may follow).
void SelectionAreasFollow();
// The hand over a place of the video window that a click selects, the arrow elsewhere.
void SelectionAreaCursor(win::HWND hWnd, int16_t x, int16_t y);

// The state of this folder back to its load values (the random generator starts again).
void ResetPBCState();
