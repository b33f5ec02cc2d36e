// Any bytes as the raw 2352-byte sectors of a Video CD stream (a RIFF/CDXA copy of an MPEGAV
// file): the MPEG driver's Form 2 reader takes the payloads and the subheaders (trigger sectors),
// the demuxer reads the stream behind them, and neither leaves its buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/devices/mpeg/demuxer.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::string scratch_file() {
    char tmpl[] = "/tmp/vornet-fuzz-sectors-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    return dir + "/AVSEQ01.DAT";
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (av_log_set_level(AV_LOG_QUIET), scratch_file());
    if (size > 600 * 2352) return 0;
    // The header a copy of a Video CD file carries: RIFF, CDXA, its format chunk, then "data".
    std::uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, static_cast<std::uint32_t>(36 + size));
    std::memcpy(header + 8, "CDXAfmt ", 8);
    put32(header + 16, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, static_cast<std::uint32_t>(size));
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(header, 1, sizeof header, f);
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
    for (int i = 0; i < 500 && demuxer->read(packet.get()) == 0; ++i) av_packet_unref(packet.get());
    demuxer->seek_byte(static_cast<std::int64_t>(size / 2));
    for (int i = 0; i < 50 && demuxer->read(packet.get()) == 0; ++i) av_packet_unref(packet.get());
    demuxer->tail_is_garbage(0);
    return 0;
}
