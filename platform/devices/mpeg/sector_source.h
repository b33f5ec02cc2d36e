// The raw 2352-byte sectors of one Video CD stream: a Form 2 file of a disc in a drive, a disc
// track, or a native RIFF/CDXA file (what a copy of a Video CD's .DAT file looks like). The
// MPEG driver reads its stream through these so it sees every sector's subheader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/cdrom.h"

namespace plat::mpeg {

enum class SectorRead { ok, out_of_range, failed };

class SectorSource {
public:
    virtual ~SectorSource() = default;
    virtual std::uint32_t sector_count() const = 0;
    // The absolute disc sector of sector 0 (0 for a native file).
    virtual std::int32_t first_lsn() const = 0;
    // Reads `count` raw sectors from `first` on into `out` (count x 2352 bytes).
    virtual SectorRead read(std::uint32_t first, std::uint32_t count, std::uint8_t* out) = 0;
};

// A file on a disc in a drive (a Form 2 file or a whole track described as one).
std::unique_ptr<SectorSource> make_disc_sector_source(const DiscFileInfo& file);

// A native RIFF/CDXA file: the 44-byte RIFF header, then raw sectors. Null when the file is
// not one.
std::unique_ptr<SectorSource> open_cdxa_file(const std::string& path);
// True when the first bytes of a file are a RIFF header of form "CDXA".
bool is_cdxa_header(const std::uint8_t* bytes, std::size_t size);

}  // namespace plat::mpeg
