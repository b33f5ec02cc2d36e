// INFO.VCD and ENTRIES.VCD into the catalogue, on a disc in memory. The input: two bytes of
// INFO.VCD's length (big-endian), INFO.VCD, then ENTRIES.VCD.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "disc/disc.h"
#include "tests/disc/memory_disc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 20000) return 0;
    const std::size_t info_len = std::min<std::size_t>((data[0] << 8) | data[1], size - 2);
    std::vector<std::uint8_t> info(data + 2, data + 2 + info_len);
    std::vector<std::uint8_t> entries(data + 2 + info_len, data + size);
    const std::vector<std::uint8_t> psd{0x10, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64};

    ResetDiscState();
    plat::unmount_all();
    if (disctest::Mount(disctest::VideoCD(psd, info, entries), 3) != 3) return 0;
    InitDiscAccess();
    if (ReadVCDFiles('D')) {
        // Entry points into files, as the player resolves them.
        for (std::uint16_t n = 100; n < 100 + Entry_Count && n < 600; ++n) GetPlayItemFile(&PlayItemFile, n);
    }
    ExitDiscAccess();
    return 0;
}
