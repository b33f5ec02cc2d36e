/*
 * Turns the raw sectors of a Video CD file into one seekable byte stream. read() maps the current
 * byte to a sector and copies from a cached run of payloads; when the sector is outside that run,
 * fill() reads a new one and notes its trigger sectors. seek() moves the position and leaves the
 * cache alone, so a short jump costs no disc read.
 */
#include "platform/devices/mpeg/form2_stream.h"

#include <algorithm>
#include <cstring>

namespace plat::mpeg {

namespace {
constexpr std::uint32_t kRunSectors = 32;
}  // namespace

// `payload` must have room for kForm2DataBytes whatever the sector's form. Shorter payloads are
// padded with zeros, which keeps the spacing of the stream constant.
void sector_payload(const std::uint8_t* raw, std::uint8_t* payload, std::uint8_t& submode) {
    const std::uint8_t mode = raw[15];
    if (mode == 2) {
        submode = raw[kSubheaderOffset + 2];
        const std::size_t bytes = (submode & kSubmodeForm2) ? kForm2DataBytes : kForm1DataBytes;
        std::memcpy(payload, raw + kMode2DataOffset, bytes);
        std::memset(payload + bytes, 0, kForm2DataBytes - bytes);
    } else {
        submode = 0;
        std::memcpy(payload, raw + 16, kForm1DataBytes);
        std::memset(payload + kForm1DataBytes, 0, kForm2DataBytes - kForm1DataBytes);
    }
}

Form2Stream::Form2Stream(std::unique_ptr<SectorSource> source)
    : source_(std::move(source)),
      raw_(kRunSectors * kRawSectorBytes),
      payload_(kRunSectors * kForm2DataBytes) {}

bool Form2Stream::seek(std::int64_t pos) {
    if (pos < 0) return false;
    pos_ = std::min(pos, size_bytes());
    return true;
}

void Form2Stream::note_trigger(std::uint32_t sector) {
    // A seek back reads sectors again; the search keeps the list sorted and free of duplicates.
    auto it = std::lower_bound(triggers_.begin(), triggers_.end(), sector);
    if (it == triggers_.end() || *it != sector) triggers_.insert(it, sector);
}

bool Form2Stream::fill(std::uint32_t sector) {
    // `sector` must be below sector_count(), or the unsigned subtraction wraps.
    const std::uint32_t count = std::min(kRunSectors, sector_count() - sector);
    if (source_->read(sector, count, raw_.data()) != SectorRead::ok) {
        // A run may fail for one bad sector; read one by one to get what can be read.
        if (source_->read(sector, 1, raw_.data()) != SectorRead::ok) return false;
        cache_first_ = sector;
        cache_count_ = 1;
    } else {
        cache_first_ = sector;
        cache_count_ = count;
    }
    for (std::uint32_t i = 0; i < cache_count_; ++i) {
        std::uint8_t submode = 0;
        sector_payload(raw_.data() + i * kRawSectorBytes, payload_.data() + i * kForm2DataBytes,
                       submode);
        if (submode & kSubmodeTrigger) note_trigger(cache_first_ + i);
    }
    return true;
}

int Form2Stream::read(std::uint8_t* buf, int size) {
    int done = 0;
    while (done < size && pos_ < size_bytes()) {
        const auto sector = static_cast<std::uint32_t>(pos_ / kPayloadBytes);
        if (sector < cache_first_ || sector >= cache_first_ + cache_count_) {
            if (!fill(sector)) {
                read_failed_ = true;
                // Bytes already copied are delivered first; the error shows as -1 when a call gets
                // nothing.
                return done > 0 ? done : -1;
            }
        }
        const std::int64_t cache_end = std::int64_t{cache_first_ + cache_count_} * kPayloadBytes;
        // With a run starting at sector 32, position 100000 gives offset 100000 - 32 x 2324 =
        // 25632.
        const std::int64_t offset = pos_ - std::int64_t{cache_first_} * kPayloadBytes;
        const int n = static_cast<int>(std::min<std::int64_t>(size - done, cache_end - pos_));
        std::memcpy(buf + done, payload_.data() + offset, static_cast<std::size_t>(n));
        done += n;
        pos_ += n;
    }
    return done;
}

}  // namespace plat::mpeg
