// A Super Video CD's catalogue into the player, on a disc in memory: INFO.SVD, ENTRIES.SVD and
// PSD.SVD from the input (two big-endian lengths, then the three files), LOT.SVD, a track and a
// segment item beside them. What the catalogue accepts is walked: every list the PSD holds at
// the offsets it can reach, and the play items of each.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "disc/disc.h"
#include "tests/disc/memory_disc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > 40000) return 0;
    std::size_t at = 4;
    const std::size_t info_len = std::min<std::size_t>((data[0] << 8) | data[1], size - at);
    std::vector<std::uint8_t> info(data + at, data + at + info_len);
    at += info_len;
    const std::size_t entries_len = std::min<std::size_t>((data[2] << 8) | data[3], size - at);
    std::vector<std::uint8_t> entries(data + at, data + at + entries_len);
    at += entries_len;
    std::vector<std::uint8_t> psd(data + at, data + size);

    disctest::DiscLayout layout;
    layout.files = {{"SVCD/INFO.SVD", info},
                    {"SVCD/ENTRIES.SVD", entries},
                    {"SVCD/LOT.SVD", std::vector<std::uint8_t>(2048, 0xFF)},
                    {"SVCD/PSD.SVD", psd},
                    {"MPEG2/AVSEQ01.MPG", std::vector<std::uint8_t>(2324 * 4, 0), true},
                    {"SEGMENT/ITEM0001.MPG", std::vector<std::uint8_t>(2324 * 2, 0), true}};
    ResetDiscState();
    plat::unmount_all();
    if (disctest::Mount(layout, 3) != 3) return 0;
    InitDiscAccess();
    char album[17];
    if (FindVCDDrive(3, album) == 1) {
        PSDRecord record;
        const std::size_t unit = Offset_Multiplier ? Offset_Multiplier : 1;
        for (std::size_t offset = 0; offset * unit < psd.size() && offset < 2000; ++offset) {
            if (!GetItemInfo(&record, static_cast<uint16_t>(offset)) || Last_PSD.type == PSD_END_LIST) continue;
            GetPlayItemFile(&PlayItemFile, record.psd.sl.play_item_no);
            for (uint16_t i = 0; i < record.item_num; ++i) GetPlayItemFile(&PlayItemFile, static_cast<uint16_t>(GetItemNum(i)));
        }
        for (uint16_t n = 100; n < 100 + Entry_Count && n < 600; ++n) GetPlayItemFile(&PlayItemFile, n);
    }
    ExitDiscAccess();
    return 0;
}
