/*
 * Chains the shared, disc, playback-control and skin resets into one call.
 */
#include "app/state.h"

#include "disc/disc.h"
#include "panel/skin.h"
#include "pbc/pbc.h"

void ResetPlayerState() {
    ResetSharedState();
    ResetDiscState();
    ResetPBCState();
    ResetSkinState();
}
