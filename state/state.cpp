/*
 * Defines the player's shared state; resetting assigns in place, so references to members stay
 * valid.
 */
#include "state/state.h"

ShellState Shell_State;
MediaState Media_State;
PanelState Panel_State;
PbcState Pbc_State;

void ResetSharedState() {
    Shell_State = ShellState{};
    Media_State = MediaState{};
    Panel_State = PanelState{};
    Pbc_State = PbcState{};
}
