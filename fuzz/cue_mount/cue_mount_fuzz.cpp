// A cue sheet into the image mounter: the input is the sheet, next to a small data file of
// Mode 2 sectors. A sheet that mounts is asked for its tracks and a sector of each.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/cdrom.h"

namespace {

const std::string& Directory() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/vornet-cue-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        std::string path = d ? d : "/tmp";
        // 40 raw sectors; names the sheets are likely to use.
        std::string sectors(40 * plat::kRawSectorBytes, '\0');
        for (std::size_t s = 0; s < 40; ++s) sectors[s * plat::kRawSectorBytes + 15] = 2;
        for (const char* name : {"/x.bin", "/a.bin", "/videocd.bin", "/demo.bin"}) {
            if (FILE* f = std::fopen((path + name).c_str(), "wb")) {
                std::fwrite(sectors.data(), 1, sectors.size(), f);
                std::fclose(f);
            }
        }
        return path;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 300000) return 0;
    const std::string cue = Directory() + "/sheet.cue";
    FILE* f = std::fopen(cue.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string error;
    auto source = plat::open_source(cue, error);
    if (!source) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();  // one line, always
        return 0;
    }
    plat::TrackRange range;
    if (source->track_range(range) == plat::CdStatus::ok) {
        for (int t = range.first; t <= range.last; ++t) {
            plat::TrackInfo info;
            if (source->track_info(t, info) != plat::CdStatus::ok) continue;
            std::uint8_t raw[plat::kRawSectorBytes];
            source->read_raw_sector(info.start_lsn, raw);
            source->read_raw_sector(info.start_lsn + info.length_sectors - 1, raw);
        }
    }
    return 0;
}
