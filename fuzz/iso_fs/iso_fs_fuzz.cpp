// Sectors from 16 on into the ISO 9660 reader, as an image of 2048-byte sectors in memory:
// the volume descriptor, directories and files of a disc that may be anything. The lookups and
// reads of the catalogue and of play items run over it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cdrom.h"
#include "platform/mmio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 2048) return 0;
    plat::MemoryDisc disc;
    disc.raw = false;
    disc.sectors.assign(16 * plat::kForm1DataBytes, 0);
    disc.sectors.insert(disc.sectors.end(), data, data + size);
    disc.sectors.resize((disc.sectors.size() + 2047) / 2048 * 2048 + 2048, 0);
    plat::unmount_all();
    if (!plat::mount_drive_source(plat::make_memory_source(std::move(disc)), 3)) return 0;
    for (const char* path : {"D:\\VCD\\INFO.VCD", "D:\\VCD\\ENTRIES.VCD", "D:\\EXT\\PSD_X.VCD", "d:/mpegav/avseq01.dat",
                             "D:\\SEGMENT\\ITEM0001.DAT", "D:\\A\\B\\C\\D", "D:\\", "D:\\VCD\\..\\..\\CDDA\\AUDIO03.DAT"}) {
        win::FILESTAT st;
        win::stat(path, &st);
        win::HMMIO h = win::mmioOpen(path, nullptr, win::MMIO_READ);
        if (!h) continue;
        char buf[3000];
        win::mmioRead(h, buf, sizeof buf);
        win::mmioSeek(h, -10, SEEK_END);
        win::mmioRead(h, buf, 100);
        win::mmioClose(h, 0);
        plat::DiscFileInfo info;
        if (plat::find_disc_file(path, info) == plat::CdStatus::ok && !info.directory) {
            std::vector<std::uint8_t> raw(plat::kRawSectorBytes);
            plat::read_disc_file_raw(info, 0, 1, raw);
        }
    }
    return 0;
}
