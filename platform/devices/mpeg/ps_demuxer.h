// MPEG program streams (MPEG-1 system streams and MPEG-2 program streams: every Video CD and
// Super Video CD file, and almost every .mpg), read by ourselves. Packs and packets are taken
// apart here; FFmpeg's parsers cut the payload into pictures and sound frames and carry the
// timestamps over, as its own demuxer does.
#pragma once

#include <memory>

#include "platform/devices/mpeg/demuxer.h"

namespace plat::mpeg {

// Opens `bytes` as a program stream with MPEG video and MPEG sound. Takes the bytes when it
// does; otherwise leaves them, with `error` none when the stream is merely something else
// (FFmpeg's demuxers may know it) or read_failed when the medium failed.
std::unique_ptr<Demuxer> open_program_stream(std::unique_ptr<ByteSource>& bytes, Form2Stream* form2, OpenError& error);

}  // namespace plat::mpeg
