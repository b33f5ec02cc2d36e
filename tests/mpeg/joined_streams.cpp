/*
 * Builds test clips by running the ffmpeg command through the shell, and joins files byte for
 * byte. make_piece encodes a clip and, when given a clock, remuxes it with shifted timestamps; the
 * path it returns can go on to as_transport_stream or join_files.
 */
#include "tests/mpeg/joined_streams.h"

#include <cstdlib>
#include <fstream>

namespace mpegtest {

namespace {

bool run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

}  // namespace

std::string make_piece(const std::string& dir, const std::string& name, const std::string& target,
                       const std::string& source, int seconds, double clock_at) {
    const std::string ffmpeg = "ffmpeg -hide_banner -loglevel fatal -nostdin -y ";
    // With a clock asked for, the first encode gets a name of its own, because the second run
    // reads it while writing name.mpg.
    const std::string plain = dir + "/" + name + (clock_at < 0 ? ".mpg" : "-plain.mpg");
    if (!run(ffmpeg + "-f lavfi -i " + source + "=size=352x240:rate=30000/1001 -f lavfi -i sine=frequency=440 -t " +
             std::to_string(seconds) + " -target " + target + " -aspect 4:3 '" + plain + "'"))
        return {};
    if (clock_at < 0) return plain;
    // Moved by the muxer alone: the pictures and sound stay as they were made.
    const std::string moved = dir + "/" + name + ".mpg";
    // The remux has no -target to pick the muxer, so "ntsc-svcd" gives svcd and "pal-vcd" gives
    // vcd.
    const char* format = target.find("svcd") != std::string::npos ? "svcd" : "vcd";
    if (!run(ffmpeg + "-i '" + plain + "' -c copy -output_ts_offset " + std::to_string(clock_at) + " -f " + format +
             " '" + moved + "'"))
        return {};
    return moved;
}

std::string as_transport_stream(const std::string& mpg) {
    const std::string ts = mpg.substr(0, mpg.rfind('.')) + ".ts";
    if (!run("ffmpeg -hide_banner -loglevel fatal -nostdin -y -i '" + mpg + "' -c copy -copyts -f mpegts '" + ts + "'"))
        return {};
    return ts;
}

bool join_files(const std::string& path, const std::vector<std::string>& pieces) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& p : pieces) {
        std::ifstream in(p, std::ios::binary);
        if (!in) return false;
        // An empty piece fails the join too: inserting no characters sets failbit, which the
        // return value reports.
        out << in.rdbuf();
    }
    return static_cast<bool>(out);
}

}  // namespace mpegtest
