// One letter of the drive table: its source, the tray state of an image, and what was read
// of its file system. Every field is guarded by `mutex`.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cdrom.h"

namespace plat {

struct DirEntry {
    std::string name;           // upper case, without ";1" and a trailing dot
    std::int32_t lsn = 0;
    std::uint32_t size = 0;     // as recorded
    bool directory = false;
    bool form2 = false;
    bool cdda = false;
};

struct Drive {
    std::mutex mutex;
    std::unique_ptr<DriveSource> source;
    std::string image_path;         // the image file, made absolute when mounted; "" for a device
    bool tray_open = false;         // an image taken out by eject
    std::uint32_t serial = 1;
    bool root_known = false;
    std::int32_t root_lsn = 0;
    std::uint32_t root_size = 0;
    std::map<std::int32_t, std::vector<DirEntry>> directories;  // by extent

    // With the mutex held: ok when a disc is in and ready; refreshes on a media change.
    CdStatus ready();
    void forget_disc();
};

// The entries of a directory ("MPEGAV" = {"MPEGAV"}, upper case) of the ISO 9660 file system
// of a source that is in no drive yet (the layout of a bare .bin is read this way). The
// source is handed back in `source` whatever the result.
CdStatus list_source_directory(std::unique_ptr<DriveSource>& source, const std::vector<std::string>& parts,
                               std::vector<DirEntry>& out);

// The drive behind a number, or null.
std::shared_ptr<Drive> get_drive(int drive);

}  // namespace plat
