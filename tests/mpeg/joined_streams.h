// Streams whose clock jumps, made at test time by FFmpeg: pieces of a Video CD's or a Super
// Video CD's kind and the file they make joined end to end, as `cat` joins them.
#pragma once

#include <string>
#include <vector>

namespace mpegtest {

// A clip of `seconds` from one of FFmpeg's test sources ("testsrc", "testsrc2", ...) for
// `target` ("ntsc-vcd", "ntsc-svcd", "pal-vcd"), in `dir`. With `clock_at` >= 0 its timestamps
// are moved to start there (its own clock starts at about 0.5 s otherwise). Empty on failure.
std::string make_piece(const std::string& dir, const std::string& name, const std::string& target,
                       const std::string& source, int seconds, double clock_at = -1);

// The same pictures and sound, with the same timestamps, in a transport stream beside `mpg`
// (its name with .ts). Empty on failure.
std::string as_transport_stream(const std::string& mpg);

// The pieces' bytes one after another, in `path`; false on failure.
bool join_files(const std::string& path, const std::vector<std::string>& pieces);

}  // namespace mpegtest
