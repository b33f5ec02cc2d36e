// Constructors of the drive sources, for open_source and the tests.
#pragma once

#include <memory>
#include <string>

#include "platform/cdrom.h"
#include "platform/cdrom/cue_sheet.h"

namespace plat {

// Through libcdio: a cue/bin image whose sheet was checked (its table of contents is taken
// from `sheet`), a cdrdao .toc or a Nero .nrg image, or a device.
enum class LibcdioKind { bincue, cdrdao, nrg, device };
std::unique_ptr<DriveSource> open_libcdio_source(const std::string& path, LibcdioKind kind,
                                                 const CueSheet* sheet, std::string& error);
// A plain ISO 9660 image of 2048-byte sectors, through libiso9660.
std::unique_ptr<DriveSource> open_iso_image_source(const std::string& path, std::string& error);

// The CD-ROM devices libcdio lists ("/dev/sr0", ...).
std::vector<std::string> list_cd_devices();

// libcdio reports problems through a log callback; the first call installs one that keeps the
// last warning or error of the calling thread here (for mount errors) and prints nothing.
void install_libcdio_log();
std::string take_libcdio_message();

}  // namespace plat
