// Disc access and Video CD data: the CD-ROM layer, the catalogue, the PSD reader, play items.
#pragma once

#include "disc/catalog.h"
#include "disc/cdrom.h"
#include "disc/playitem.h"
#include "disc/psd.h"
#include "disc/volume_set.h"

// Every variable of the disc folder back to its load value (all zero), memory released.
void ResetDiscState();
