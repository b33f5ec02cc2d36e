// One MPEG stream opened for reading: a native file (a program stream, a transport stream, an
// elementary stream, or a RIFF/CDXA copy of a Video CD file) or a Form 2 file of a disc.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cdrom.h"
#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/form2_stream.h"

namespace plat::mpeg {

// Where a stream comes from.
struct StreamSource {
    std::string native_path;                // a file of the Linux file system
    std::optional<DiscFileInfo> disc_file;  // a Form 2 file (or a track) of a disc in a drive
    std::string display_name;               // as the user named it
};

enum class OpenError { none, cannot_open, not_mpeg, read_failed, out_of_memory };

struct StreamInfo {
    bool has_video = false;
    bool has_audio = false;
    int width = 0, height = 0;           // coded picture size
    int display_width = 0;               // width shown, after the pixel aspect ratio
    double frame_rate = 0;
    int sample_rate = 0;
    int channels = 0;
    std::string video_codec, audio_codec, container;
    std::int64_t bit_rate = 0;
};

class Demuxer {
public:
    static std::unique_ptr<Demuxer> open(const StreamSource& source, OpenError& error);
    ~Demuxer();

    AVFormatContext* format() const { return format_.get(); }
    int video_index() const { return video_; }
    int audio_index() const { return audio_; }
    const StreamInfo& info() const { return info_; }
    // Length from the first to the last timestamp, in ms (0 when unknown).
    std::int64_t duration_ms() const { return duration_ms_; }
    // The first timestamp of the stream, in microseconds.
    std::int64_t start_us() const { return start_us_; }
    // Converts a stream timestamp to ms from the start of the stream.
    std::int64_t to_ms(std::int64_t ts, int stream_index) const;
    std::int64_t from_ms(std::int64_t ms, int stream_index) const;

    // The Form 2 reader of a Video CD file (null for a plain file): trigger sectors, sector
    // numbers of byte positions.
    Form2Stream* form2() const { return form2_.get(); }

    // Positions the reader so decoding reaches `ms` (a keyframe at or before it, `margin_ms`
    // earlier to be sure). False when the stream cannot seek.
    bool seek_ms(std::int64_t ms, std::int64_t margin_ms);
    // Positions the reader at a byte of the stream (a sector of a Video CD file).
    bool seek_byte(std::int64_t byte);

    // After the end: whether what lies from `from` to the end of the stream is a long stretch
    // of bytes that are neither MPEG data nor padding (a garbled or overwritten stream).
    bool tail_is_garbage(std::int64_t from);

    // The next packet of the chosen streams; 0, AVERROR_EOF or another error.
    int read(AVPacket* packet);

private:
    Demuxer() = default;

    class DiscBytes;
    std::unique_ptr<Form2Stream> form2_;
    std::unique_ptr<DiscBytes> disc_bytes_;  // a Form 1 file of a disc (a plain .mpg)
    AvioContextPtr avio_;          // freed after format_ (declared before it)
    FormatContextPtr format_;
    int video_ = -1;
    int audio_ = -1;
    StreamInfo info_;
    std::int64_t start_us_ = 0;
    std::int64_t duration_ms_ = 0;
};

}  // namespace plat::mpeg
