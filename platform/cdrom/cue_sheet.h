// A strict reader of cue sheets. It accepts the layouts the image reader can serve (one BINARY
// data file, tracks of 2352-byte sectors) and turns everything else into a one-line reason, so
// a broken or hostile sheet never reaches the library that reads the image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct CueTrack {
    int number = 0;
    std::uint8_t control = 0;        // kControl* bits from the mode and FLAGS
    std::int32_t start_lsn = 0;      // INDEX 01
    std::int32_t length_sectors = 0;
};

struct CueSheet {
    std::string data_file;           // as written in the sheet
    std::vector<CueTrack> tracks;
};

inline constexpr std::size_t kCueMaxLineBytes = 1024;
inline constexpr std::size_t kCueMaxBytes = 256 * 1024;

// Parses the text of a sheet. `data_sectors` is the length of the data file in sectors, used
// for the checks against its end and for the length of the last track; pass -1 to parse
// without them. Returns false with a reason ("line 4: INDEX before TRACK").
bool parse_cue_sheet(std::string_view text, std::int64_t data_sectors, CueSheet& out, std::string& error);

}  // namespace plat
