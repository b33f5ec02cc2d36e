/*
 * Writes, recognises and checks the first 16 bytes of a raw sector, and computes the EDC bit by
 * bit without a table. The functions share no state, but the writer and the checker must derive
 * the address in the same way.
 */
#include "platform/cdrom/sector.h"

namespace plat::sector {

bool has_sync(std::span<const std::uint8_t, kRawSectorBytes> raw) {
    if (raw[0] != 0x00 || raw[11] != 0x00) return false;
    for (std::size_t i = 1; i < 11; ++i)
        if (raw[i] != 0xFF) return false;
    return true;
}

void write_header(std::span<std::uint8_t, kRawSectorBytes> raw, std::int32_t lsn, std::uint8_t mode) {
    raw[0] = 0x00;
    for (std::size_t i = 1; i < 11; ++i) raw[i] = 0xFF;
    raw[11] = 0x00;
    // LSN 16 gives 166 frames, so the BCD address bytes read 00 02 16.
    const std::int32_t frames = lsn + kPregapFrames;
    raw[12] = to_bcd(frames / (60 * 75));
    raw[13] = to_bcd((frames / 75) % 60);
    raw[14] = to_bcd(frames % 75);
    raw[15] = mode;
}

bool header_matches(std::span<const std::uint8_t, kRawSectorBytes> raw, std::int32_t lsn) {
    if (!has_sync(raw)) return false;
    const std::int32_t frames = lsn + kPregapFrames;
    return raw[12] == to_bcd(frames / (60 * 75)) && raw[13] == to_bcd((frames / 75) % 60) &&
           raw[14] == to_bcd(frames % 75);
}

std::uint32_t edc(std::span<const std::uint8_t> bytes) {
    std::uint32_t e = 0;
    for (std::uint8_t b : bytes) {
        e ^= b;
        for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0u);
    }
    return e;
}

}  // namespace plat::sector
