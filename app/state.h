// The player state (state/state.h) and its whole reset, which reaches every folder's own state.
#pragma once

#include "state/state.h"

// Every variable of the player back to its load value (all zero or empty): the shared state and
// the state each folder keeps for itself (disc/, pbc/, panel/).
void ResetPlayerState();
