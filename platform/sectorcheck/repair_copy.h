// The corrected copy of a disc: one .bin of raw 2352-byte sectors and its cue sheet, written
// beside each other under temporary names and renamed into place when complete, so a copy
// that fails halfway leaves nothing behind. It is never written over a file the source reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/cdrom.h"
#include "platform/cdrom/image_layout.h"

namespace plat::sectorcheck {

class RepairCopy {
public:
    // `path` names the .cue or the .bin; the other gets the same stem.
    bool open(const std::string& path, std::string& error);
    // Sectors from `lsn` on (any thread: each write is positional).
    bool write(std::int32_t lsn, std::span<const std::uint8_t> sectors);
    // Writes the sheet (a track per TrackInfo: AUDIO, MODE1/2352 or MODE2/2352 by `modes`) and
    // puts both files in place.
    bool finish(const std::vector<TrackInfo>& tracks, const std::vector<std::uint8_t>& modes, std::string& error);
    ~RepairCopy();

    const std::string& bin_path() const { return bin_; }
    const std::string& cue_path() const { return cue_; }

private:
    std::string bin_, cue_, bin_tmp_;
    FileHandle fd_;
    std::atomic<bool> failed_{false};  // set by any writer thread
};

}  // namespace plat::sectorcheck
