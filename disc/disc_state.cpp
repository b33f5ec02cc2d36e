// The reset of the disc folder's state, for a program just loaded (and for the tests).
#include "disc/disc.h"

void ResetDiscState() {
    ResetCatalogState();
    ResetPSDState();
    ResetPlayItemState();
    ResetCDROMState();
    ResetVolumeState();
}
