// Positions in MCI command strings: milliseconds, sectors (75 a second) and tmsf (track,
// minute, second, frame of 1/75 s), as numbers or as "t:m:s:f" text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::mpeg {

enum class TimeFormat { ms, sectors, tmsf };

inline constexpr int kSectorsPerSecond = 75;

// "ms"/"milliseconds", "sectors", "tmsf"; nothing for anything else.
std::optional<TimeFormat> parse_time_format(std::string_view word);
const char* time_format_name(TimeFormat f);

// A decimal number without sign, fitting in 32 bits.
std::optional<std::uint32_t> parse_number(std::string_view text);

struct Tmsf {
    int track = 0, minute = 0, second = 0, frame = 0;
};
// "3", "3:01", "3:01:20:5", or a packed number (track in the low byte, then minute, second,
// frame): a bare track number is that track's start.
std::optional<Tmsf> parse_tmsf(std::string_view text);
std::string format_tmsf(const Tmsf& t);   // "03:01:20:05"
std::string format_msf(std::int64_t ms);  // "mm:ss:ff"
std::int64_t tmsf_offset_ms(const Tmsf& t);  // the time within the track

}  // namespace plat::mpeg
