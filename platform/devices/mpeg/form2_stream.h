// The MPEG stream of a Video CD file: the 2324-byte payloads of its Form 2 sectors one after the
// other. Sector k of the file starts at byte k x 2324, so a byte
// position of the demuxer names the sector it came from. Sectors whose submode carries the
// trigger bit are noted as they are read (they are auto-pause points).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/mpeg/byte_source.h"
#include "platform/devices/mpeg/sector_source.h"

namespace plat::mpeg {

inline constexpr std::int64_t kPayloadBytes = 2324;

class Form2Stream final : public ByteSource {
public:
    explicit Form2Stream(std::unique_ptr<SectorSource> source);
    Form2Stream(const Form2Stream&) = delete;
    Form2Stream& operator=(const Form2Stream&) = delete;

    int read(std::uint8_t* buf, int size) override;
    bool seek(std::int64_t pos) override;
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return size_bytes(); }
    bool failed() const override { return read_failed_; }

    std::uint32_t sector_count() const { return source_->sector_count(); }
    std::int32_t first_lsn() const { return source_->first_lsn(); }
    std::int64_t size_bytes() const { return std::int64_t{sector_count()} * kPayloadBytes; }
    // A sector could not be read: the demuxer then sees an I/O error.
    bool read_failed() const { return read_failed_; }

    // Trigger sectors read so far, ascending, as indices into the file.
    const std::vector<std::uint32_t>& trigger_sectors() const { return triggers_; }

private:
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
