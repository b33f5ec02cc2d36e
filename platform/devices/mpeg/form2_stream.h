// The MPEG stream of a Video CD file: the 2324-byte payloads of its Form 2 sectors one after the
// other, read through an AVIOContext. Sector k of the file starts at byte k x 2324, so a byte
// position of the demuxer names the sector it came from. Sectors whose submode carries the
// trigger bit are noted as they are read (they are auto-pause points).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/sector_source.h"

namespace plat::mpeg {

inline constexpr std::int64_t kPayloadBytes = 2324;

class Form2Stream {
public:
    explicit Form2Stream(std::unique_ptr<SectorSource> source);
    Form2Stream(const Form2Stream&) = delete;
    Form2Stream& operator=(const Form2Stream&) = delete;

    // An AVIOContext reading this stream (owned by the caller; this object must outlive it).
    AvioContextPtr make_avio();

    std::uint32_t sector_count() const { return source_->sector_count(); }
    std::int32_t first_lsn() const { return source_->first_lsn(); }
    std::int64_t size_bytes() const { return std::int64_t{sector_count()} * kPayloadBytes; }
    // A sector could not be read: the demuxer then sees an I/O error.
    bool read_failed() const { return read_failed_; }

    // Trigger sectors read so far, ascending, as indices into the file.
    const std::vector<std::uint32_t>& trigger_sectors() const { return triggers_; }

private:
    static int read_cb(void* opaque, std::uint8_t* buf, int size);
    static std::int64_t seek_cb(void* opaque, std::int64_t offset, int whence);
    int read(std::uint8_t* buf, int size);
    bool fill(std::uint32_t sector);
    void note_trigger(std::uint32_t sector);

    std::unique_ptr<SectorSource> source_;
    std::int64_t pos_ = 0;
    // A run of payloads read together (a real drive reads faster in runs).
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> payload_;
    std::uint32_t cache_first_ = 0;
    std::uint32_t cache_count_ = 0;
    bool read_failed_ = false;
    std::vector<std::uint32_t> triggers_;
};

// The payload of one raw sector (Mode 2 Form 1 or 2, or Mode 1), padded to 2324 bytes, and
// its submode byte (0 for Mode 1).
void sector_payload(const std::uint8_t* raw, std::uint8_t* payload, std::uint8_t& submode);

}  // namespace plat::mpeg
