// One MPEG stream opened for reading: a native file (a program stream, a transport stream, an
// elementary stream, or a RIFF/CDXA copy of a Video CD file) or a Form 2 file of a disc.
//
// Program streams, what every Video CD and almost every .mpg file is, are read by our own
// reader (PsDemuxer). Anything else goes to FFmpeg's demuxers, in a module loaded on first
// need (FormatDemuxer), so that playing a disc never maps libavformat and the dozens of
// libraries it brings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

#include "platform/cdrom.h"
#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/byte_source.h"

namespace plat::mpeg {

class Form2Stream;  // a Video CD file's reader (form2_stream.h)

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

// The width a picture is shown at. A Video CD's MPEG-1 picture keeps its coded size, as every
// Video CD user knows it; other pictures take their display size (480x480 at 4:3 is 640x480),
// rounded to an even width, which keeps them on the grid the video window snaps to.
inline int shown_width(AVCodecID codec, int width, int height, AVRational sample_aspect) {
    const bool video_cd_size = codec == AV_CODEC_ID_MPEG1VIDEO && width == 352 && (height == 240 || height == 288);
    if (sample_aspect.num <= 0 || sample_aspect.den <= 0 || video_cd_size) return width;
    const double w = width * av_q2d(sample_aspect);
    return static_cast<int>(w / 2 + 0.5) * 2;
}

class Demuxer {
public:
    static std::unique_ptr<Demuxer> open(const StreamSource& source, OpenError& error);
    virtual ~Demuxer() = default;
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    int video_index() const { return video_; }
    int audio_index() const { return audio_; }
    const StreamInfo& info() const { return info_; }
    // What a decoder of a stream needs, and the unit of its timestamps.
    virtual const AVCodecParameters* parameters(int stream_index) const = 0;
    virtual AVRational time_base(int stream_index) const = 0;
    // Length from the first to the last timestamp, in ms (0 when unknown).
    std::int64_t duration_ms() const { return duration_ms_; }
    // How much shorter than its length the timeline read since the last seek has become: jumps
    // of the clock found only while reading are bridged, and shorten it (or, going back,
    // lengthen it).
    std::int64_t bridged_ms() const { return bridged_ms_; }
    // The first timestamp of the stream, in microseconds.
    std::int64_t start_us() const { return start_us_; }
    // Converts a stream timestamp to ms from the start of the stream, and back.
    std::int64_t to_ms(std::int64_t ts, int stream_index) const {
        return av_rescale_q(ts, time_base(stream_index), AVRational{1, 1000}) - start_us_ / 1000;
    }
    std::int64_t from_ms(std::int64_t ms, int stream_index) const {
        return av_rescale_q(ms * 1000 + start_us_, AVRational{1, AV_TIME_BASE}, time_base(stream_index));
    }

    // The Form 2 reader of a Video CD file (null for a plain file): trigger sectors, sector
    // numbers of byte positions.
    Form2Stream* form2() const { return form2_; }

    // Positions the reader so decoding reaches `ms` (a keyframe at or before it, `margin_ms`
    // earlier to be sure). False when the stream cannot seek.
    virtual bool seek_ms(std::int64_t ms, std::int64_t margin_ms) = 0;
    // Positions the reader at a byte of the stream (a sector of a Video CD file).
    virtual bool seek_byte(std::int64_t byte) = 0;

    // After the end: whether what lies from `from` to the end of the stream is a long stretch
    // of bytes that are neither MPEG data nor padding (a garbled or overwritten stream).
    virtual bool tail_is_garbage(std::int64_t from) = 0;

    // The next packet of the chosen streams; 0, AVERROR_EOF or another error.
    virtual int read(AVPacket* packet) = 0;

protected:
    Demuxer() = default;

    std::unique_ptr<ByteSource> bytes_;  // null when FFmpeg reads a native file itself
    Form2Stream* form2_ = nullptr;       // bytes_, when they are a Video CD file's
    int video_ = -1;
    int audio_ = -1;
    StreamInfo info_;
    std::int64_t start_us_ = 0;
    std::int64_t duration_ms_ = 0;
    std::int64_t bridged_ms_ = 0;
};

// What the FFmpeg module is given to open a stream that is not a program stream.
struct FormatRequest {
    std::unique_ptr<ByteSource> bytes;  // or null: FFmpeg opens `url` itself
    std::string url;
    bool video_cd_file = false;  // the bytes are a Video CD file's: an MPEG program stream read from a disc
};
// The module's entry point, by this name.
inline constexpr const char* kFormatModule = "vornet-demux.so";
inline constexpr const char* kFormatEntry = "vornet_open_format_demuxer";
using OpenFormatDemuxer = Demuxer* (*)(FormatRequest* request, OpenError* error);

}  // namespace plat::mpeg
