/*
 * Reads the disc's list table and turns list offsets into names for the user. ListName looks the
 * offset up in a cached map and falls back to the bare ListNodeName when the table gives it no id.
 * The map is refilled through ReadListTable once PSD_Generation has changed, so ids of an earlier
 * disc do not linger. Disc_Is_SVCD, PSD_Extended and VCD_Drive choose the file and have to be set
 * before.
 */
#include "disc/list_table.h"

#include <cstdio>
#include <map>

#include "disc/catalog.h"
#include "platform/mmio.h"

using namespace win;

namespace {

constexpr LONG kLotBytes = 32768;  // 2 reserved bytes, then one offset per list id

// Offset -> list id of the disc whose PSD was opened the `generation`th time; the first id of
// an offset counts.
struct KnownIds {
    bool read = false;
    uint32_t generation = 0;
    std::map<uint16_t, uint16_t> ids;
};
KnownIds& Known() {
    static KnownIds k;
    return k;
}

}  // namespace

std::vector<std::pair<uint16_t, uint16_t>> ReadListTable() {
    std::vector<std::pair<uint16_t, uint16_t>> offsets;
    const char* name = Disc_Is_SVCD   ? "%c:\\SVCD\\LOT.SVD"
                       : PSD_Extended ? "%c:\\EXT\\LOT_X.VCD"
                                      : "%c:\\VCD\\LOT.VCD";
    char path[32];
    wsprintf(path, name, VCD_Drive);
    HMMIO file = mmioOpen(path, nullptr, MMIO_READ);
    if (!file && PSD_Extended) {
        wsprintf(path, "%c:\\VCD\\LOT.VCD", VCD_Drive);
        file = mmioOpen(path, nullptr, MMIO_READ);
    }
    if (!file) return offsets;
    std::vector<uint8_t> bytes(kLotBytes, 0xFF);
    const LONG got = mmioRead(file, reinterpret_cast<char*>(bytes.data()), kLotBytes);
    mmioClose(file, 0);
    // The byte position gives the id: the entry at bytes 6 and 7 is list 3. An odd last byte is
    // ignored.
    for (LONG at = 2; at + 1 < got; at += 2) {
        const uint16_t offset = static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
        if (offset != 0xFFFF) offsets.emplace_back(static_cast<uint16_t>(at / 2), offset);
    }
    return offsets;
}

std::string ListNodeName(uint16_t offset) {
    char name[8];
    std::snprintf(name, sizeof name, "L%04X", offset);
    return name;
}

std::string ListName(uint16_t offset) {
    KnownIds& k = Known();
    if (!k.read || k.generation != PSD_Generation) {
        k = KnownIds{};
        k.read = true;
        k.generation = PSD_Generation;
        // emplace does not replace an existing key, which keeps the lowest id.
        for (const auto& [id, at] : ReadListTable()) k.ids.emplace(at, id);
    }
    const auto it = k.ids.find(offset);
    if (it == k.ids.end()) return ListNodeName(offset);
    return ListNodeName(offset) + " (id " + std::to_string(it->second) + ")";
}
