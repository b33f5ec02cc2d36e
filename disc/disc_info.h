// vornet --disc-info SOURCE: what a disc holds, as the player reads it, in one JSON object.
#pragma once

#include <cstdint>
#include <string>

// Mounts SOURCE (an image or a device), runs the catalogue search on it and prints the JSON
// on standard output. Returns the exit code: 0 the disc was accepted, 2 it was not (with a
// one-line reason on standard error), 1 a bad argument or a source that cannot be mounted.
int RunDiscInfo(const char* source);

// Why the disc in `drive` (a Video CD or a Super Video CD, or not one at all) has no playback
// control that the catalogue takes, checked in the order of the catalogue's tests.
std::string NoPlaybackControlReason(uint8_t drive);

// "vcd1.0", "vcd1.1", "vcd2.0", "svcd" or "hqvcd" as INFO.VCD or INFO.SVD says; "" for a disc
// that is no Video CD, with the reason from NotAVideoCDReason.
std::string VideoCDKind(uint8_t drive);
std::string NotAVideoCDReason(uint8_t drive);
