// Damaged sectors: the input spoils a whole Mode 2 Form 1 sector and a Mode 1 one (pairs of an
// offset and a byte to mix in), or is taken as a raw sector itself. Whatever it holds, the check
// must not read out of bounds, and what it calls correctable must come out of the repair whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/cdrom/sector.h"
#include "platform/sectorcheck/ecc.h"
#include "platform/sectorcheck/edc.h"
#include "platform/sectorcheck/sector_check.h"

namespace sc = plat::sectorcheck;
using Raw = std::span<std::uint8_t, plat::kRawSectorBytes>;

namespace {

constexpr std::int32_t kLsn = 1234;

void whole(std::uint8_t* s, std::uint8_t mode) {
    plat::sector::write_header(Raw(s, plat::kRawSectorBytes), kLsn, mode);
    for (std::size_t i = 24; i < 2072; ++i) s[i] = static_cast<std::uint8_t>(i * 7);
    if (mode == 2) {
        const std::uint8_t sub[4] = {1, 0, 0x08, 0};
        std::memcpy(s + 16, sub, 4);
        std::memcpy(s + 20, sub, 4);
        sc::store_edc(s + 2072, sc::edc({s + 16, 2056}));
    } else {
        sc::store_edc(s + 2064, sc::edc({s, 2064}));
        std::memset(s + 2068, 0, 8);
    }
    sc::write_ecc(Raw(s, plat::kRawSectorBytes), mode == 2);
}

void judge(std::uint8_t* s) {
    const Raw raw(s, plat::kRawSectorBytes);
    const sc::SectorVerdict v = sc::check_data_sector(raw, kLsn, true);
    std::uint8_t before[plat::kRawSectorBytes];
    std::memcpy(before, s, sizeof before);
    const bool repaired = sc::repair_sector(raw, kLsn);
    if (v.ok()) {
        if (std::memcmp(before, s, sizeof before) != 0) std::abort();  // a whole sector stays as it is
        return;
    }
    if (v.correctable != repaired) std::abort();
    if (repaired && !sc::check_data_sector(raw, kLsn, true).ok()) std::abort();
    if (!repaired && std::memcmp(before, s, sizeof before) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t s[plat::kRawSectorBytes];
    for (const std::uint8_t mode : {std::uint8_t{1}, std::uint8_t{2}}) {
        whole(s, mode);
        for (std::size_t i = 0; i + 3 <= size; i += 3) s[((data[i] << 8) | data[i + 1]) % plat::kRawSectorBytes] ^= data[i + 2];
        judge(s);
    }
    if (size >= plat::kRawSectorBytes) {
        std::memcpy(s, data, plat::kRawSectorBytes);
        judge(s);
    }
    return 0;
}
