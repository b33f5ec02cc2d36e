// PSD bytes into the PSD reader: the input is PSD.VCD (its first byte the offset multiplier,
// its second byte 1 to put the rest into PSD_X.VCD instead), on a disc in memory. Every list
// reachable from offset 0 is read, with its play items, as playback control would.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "disc/disc.h"
#include "tests/disc/memory_disc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 70000) return 0;
    const std::uint8_t multiplier = data[0];
    const bool extended = data[1] & 1;
    std::vector<std::uint8_t> psd(data + 2, data + size);

    disctest::DiscLayout layout =
        disctest::VideoCD(extended ? std::vector<std::uint8_t>{0x1F} : psd, disctest::Info(2, 64, multiplier));
    if (extended) layout.files.emplace_back("EXT/PSD_X.VCD", psd);
    layout.files.emplace_back("MPEGAV/AVSEQ01.DAT", std::vector<std::uint8_t>(2324, 0), true);
    layout.files.emplace_back("SEGMENT/ITEM0001.DAT", std::vector<std::uint8_t>(2324, 0), true);

    ResetDiscState();
    plat::unmount_all();
    if (disctest::Mount(layout, 3) != 3) return 0;
    InitDiscAccess();
    char album[17];
    if (FindVCDDrive(3, album)) {
        std::set<std::uint16_t> seen{0};
        std::vector<std::uint16_t> queue{0};
        // Up to 2048 lists: a chain of 1500 lists by next is walked to its end.
        for (std::size_t q = 0; q < queue.size() && q < 2048; ++q) {
            PSDRecord record{};
            if (!GetItemInfo(&record, queue[q]) || Last_PSD.type == PSD_END_LIST) continue;
            std::vector<std::uint16_t> links{record.previous_offset, record.next_offset, record.return_offset};
            if (record.type == PSD_SELECTION_LIST) {
                links.push_back(record.psd.sl.default_offset);
                links.push_back(record.psd.sl.time_out_offset);
                GetPlayItemFile(&PlayItemFile, record.psd.sl.play_item_no);
            }
            for (std::uint16_t i = 0; i <= record.item_num; ++i) {
                const std::int32_t item = GetItemNum(i);
                if (item < 0) break;
                if (record.type == PSD_SELECTION_LIST) links.push_back(static_cast<std::uint16_t>(item));
                else GetPlayItemFile(&PlayItemFile, static_cast<std::uint16_t>(item));
            }
            for (std::uint16_t l : links)
                if (l < 0xFFFD && seen.insert(l).second) queue.push_back(l);
        }
    }
    ExitDiscAccess();
    return 0;
}
