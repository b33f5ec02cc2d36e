// image_dump_tool SOURCE OUT: what the image readers make of a disc, for the cross-checks against
// other programs: one line per track ("NUMBER START LENGTH data|audio") on standard output, every
// raw sector from LSN 0 to the lead-out into OUT. Exit 1 with the reader's line when it refuses.
#include <cstdio>
#include <string>

#include "platform/cdrom.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: image_dump_tool SOURCE OUT\n");
        return 2;
    }
    std::string error;
    auto source = plat::open_source(argv[1], error);
    if (!source) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    plat::TrackRange range;
    if (source->track_range(range) != plat::CdStatus::ok) return 1;
    for (int t = range.first; t <= range.last; ++t) {
        plat::TrackInfo info;
        if (source->track_info(t, info) != plat::CdStatus::ok) return 1;
        std::printf("%d %d %d %s\n", info.number, info.start_lsn, info.length_sectors,
                    (info.control & plat::kControlData) ? "data" : "audio");
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return 1;
    for (std::int32_t lsn = 0; lsn < source->end_lsn(); ++lsn) {
        std::uint8_t raw[plat::kRawSectorBytes];
        if (source->read_raw_sector(lsn, raw) != plat::CdStatus::ok) {
            std::printf("sector %d cannot be read\n", lsn);
            return 1;
        }
        std::fwrite(raw, 1, sizeof raw, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
