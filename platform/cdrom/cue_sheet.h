// A strict reader of cue sheets: any number of BINARY files with one or more tracks each,
// INDEX 00 pregaps in the track's own file or at the end of the previous one, PREGAP and
// POSTGAP gaps that no file holds, and the sector forms AUDIO, MODE1/2352, MODE2/2352,
// MODE2/2336, MODE1/2048 and MODE2/2048. Everything else becomes a one-line reason, so a
// broken or hostile sheet never turns into a read outside its files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdrom/image_layout.h"

namespace plat {

struct CueIndex {
    int number = 0;
    int file = 0;                    // the FILE it is in
    std::int32_t frame = 0;          // position in that file, in sectors
};

struct CueTrack {
    int number = 0;
    std::uint8_t control = 0;        // kControl* bits from the mode and FLAGS
    SectorForm form = SectorForm::raw;
    std::int32_t pregap = 0;         // PREGAP, POSTGAP: sectors no file holds
    std::int32_t postgap = 0;
    std::vector<CueIndex> indexes;
    int line = 0;
    // Filled in by the layout: the disc address of INDEX 01 and the length up to the next
    // track's INDEX 01 (the last track: to the end of the disc).
    std::int32_t start_lsn = 0;
    std::int32_t length_sectors = 0;
};

struct CueSheet {
    std::vector<std::string> files;  // as written in the sheet, in order
    std::vector<int> file_lines;
    std::string data_file;           // the first of them
    std::vector<CueTrack> tracks;
};

inline constexpr std::size_t kCueMaxLineBytes = 1024;
inline constexpr std::size_t kCueMaxBytes = 256 * 1024;

// Parses the text of a sheet. False with a reason ("line 4: INDEX before TRACK").
bool parse_cue_sheet(std::string_view text, CueSheet& out, std::string& error);

// Lays the parsed sheet over its files: `file_bytes` holds the size of each file in bytes.
// Fills the tracks' addresses and the layout's extents and tracks (not its files or name).
bool lay_out_cue_sheet(CueSheet& sheet, const std::vector<std::uint64_t>& file_bytes, ImageLayout& layout,
                       std::string& error);

// Parse and lay out in one, for a sheet whose every file holds `data_sectors` sectors; -1
// parses without the checks against the files' ends (the last track then has no length).
bool parse_cue_sheet(std::string_view text, std::int64_t data_sectors, CueSheet& out, std::string& error);

}  // namespace plat
