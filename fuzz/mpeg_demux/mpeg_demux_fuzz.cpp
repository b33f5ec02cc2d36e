// Any bytes as an MPEG file: the MPEG driver's demuxer opens it, reads its packets, seeks into
// it and looks at its tail, as a load and a play do, and stays inside its buffers. One seed is
// a stream whose clock jumps forward and back, with a tail of padding; another two transport
// streams joined end to end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/devices/mpeg/demuxer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::string scratch_file() {
    char tmpl[] = "/tmp/vornet-fuzz-demux-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    return dir + "/clip.mpg";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (av_log_set_level(AV_LOG_QUIET), scratch_file());
    if (size > (1u << 20)) return 0;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    plat::mpeg::StreamSource source;
    source.native_path = path;
    source.display_name = path;
    plat::mpeg::OpenError error;
    std::unique_ptr<plat::mpeg::Demuxer> demuxer = plat::mpeg::Demuxer::open(source, error);
    if (!demuxer) return 0;
    plat::mpeg::PacketPtr packet(av_packet_alloc());
    const auto read_some = [&](int count) {
        for (int i = 0; i < count && demuxer->read(packet.get()) == 0; ++i) av_packet_unref(packet.get());
    };
    read_some(500);
    demuxer->seek_ms(demuxer->duration_ms() / 2, 500);
    read_some(50);
    demuxer->seek_byte(static_cast<std::int64_t>(size / 3));
    read_some(50);
    // Near the end: in the last of the clocks a stream whose clock jumps is made of.
    demuxer->seek_ms(demuxer->duration_ms() - 100, 500);
    read_some(50);
    demuxer->tail_is_garbage(0);
    return 0;
}
