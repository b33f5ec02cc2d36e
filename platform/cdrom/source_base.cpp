// Default sector services of a source, built on its raw sectors.
#include <cstring>

#include "platform/cdrom.h"
#include "platform/cdrom/sector.h"

namespace plat {

// The whole raw sector goes into a local buffer first, so a failed read leaves `out` untouched.
CdStatus DriveSource::read_data_sector(std::int32_t lsn, std::span<std::uint8_t, kForm1DataBytes> out) {
    std::uint8_t raw[kRawSectorBytes];
    const CdStatus st = read_raw_sector(lsn, std::span<std::uint8_t, kRawSectorBytes>(raw));
    if (st != CdStatus::ok) return st;
    // Without the sync pattern the sector has no header, and the byte at kModeOffset would be
    // ordinary data, such as an audio sample, rather than a mode.
    if (!sector::has_sync(std::span<const std::uint8_t, kRawSectorBytes>(raw))) return CdStatus::read_error;
    switch (raw[sector::kModeOffset]) {
        case 1:
            std::memcpy(out.data(), raw + sector::kMode1DataOffset, kForm1DataBytes);
            return CdStatus::ok;
        case 2:
            std::memcpy(out.data(), raw + kMode2DataOffset, kForm1DataBytes);
            return CdStatus::ok;
        default:
            return CdStatus::read_error;
    }
}

// One sector after another; a source overrides the ways it can read many at once.
CdStatus DriveSource::read_each_raw_sector(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out) {
    // Dividing the buffer size avoids a product that could overflow for a large count. A buffer
    // larger than needed is accepted.
    if (count == 0 || out.size() / kRawSectorBytes < count) return CdStatus::bad_argument;
    for (std::uint32_t i = 0; i < count; ++i) {
        const CdStatus st = read_raw_sector(
            lsn + static_cast<std::int32_t>(i),
            std::span<std::uint8_t, kRawSectorBytes>(out.data() + i * kRawSectorBytes, kRawSectorBytes));
        // Stops at the first failure and passes its status on. Sectors read before it stay in
        // `out`, but the caller is not told how many there are.
        if (st != CdStatus::ok) return st;
    }
    return CdStatus::ok;
}

CdStatus DriveSource::read_raw_sectors(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out) {
    return read_each_raw_sector(lsn, count, out);
}

CdStatus DriveSource::read_audio_sectors(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out) {
    return read_each_raw_sector(lsn, count, out);
}

}  // namespace plat
