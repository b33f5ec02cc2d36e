// FFmpeg's demuxers, for the streams our own program-stream reader does not take (transport
// streams, elementary streams, program streams with other sound than MPEG audio). A module of
// its own: libavformat is mapped only when such a stream is opened.
#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/clock_map.h"
#include "platform/devices/mpeg/demuxer.h"
#include "platform/devices/mpeg/time_bases.h"

namespace plat::mpeg {
namespace {

// avformat_close_input wants the address of the pointer, because it also clears it; here that is
// the deleter's own copy.
struct FormatContextDeleter {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
// The context and the buffer it owns at the time of freeing (FFmpeg may have replaced it).
struct AvioContextDeleter {
    // avio_context_free releases the context and leaves its buffer alone, so the buffer has to go
    // first, while the context still names it.
    void operator()(AVIOContext* p) const {
        if (p) av_freep(&p->buffer);
        avio_context_free(&p);
    }
};
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using AvioContextPtr = std::unique_ptr<AVIOContext, AvioContextDeleter>;

constexpr AVRational kTicks{1, 90000};

// The name must match one of these exactly. This check is what keeps out other containers that
// FFmpeg recognises, when no format was forced.
bool is_mpeg_container(const char* name) {
    for (const char* accepted : {"mpeg", "mpegts", "mpegvideo", "mp3", "vcd", "svcd"})
        if (std::strcmp(name, accepted) == 0) return true;
    return false;
}

// Containers whose packets carry the clock of a multiplex, with their byte places.
bool has_clock(const char* name) {
    for (const char* timed : {"mpeg", "mpegts", "vcd", "svcd"})
        if (std::strcmp(name, timed) == 0) return true;
    return false;
}

// Translates the results of ByteSource into FFmpeg's: a negative count becomes an I/O error and 0
// becomes end of file. FFmpeg expects the explicit code for the end, not a count of 0.
int read_cb(void* opaque, std::uint8_t* buf, int size) {
    const int n = static_cast<ByteSource*>(opaque)->read(buf, size);
    return n < 0 ? AVERROR(EIO) : n == 0 ? AVERROR_EOF : n;
}

// Called by FFmpeg to move the source or to ask its size. AVSEEK_SIZE returns the size and leaves
// the position as it was; AVSEEK_FORCE is only a hint mixed into `whence`, so it is masked off
// before the switch.
std::int64_t seek_cb(void* opaque, std::int64_t offset, int whence) {
    auto* bytes = static_cast<ByteSource*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return bytes->size();
        case SEEK_SET: break;
        case SEEK_CUR: offset += bytes->position(); break;
        case SEEK_END: offset += bytes->size(); break;
        default: return AVERROR(EINVAL);
    }
    if (offset < 0 || !bytes->seek(offset)) return AVERROR(EINVAL);
    // The position is asked again because a source may clamp: Form2Stream stops at its size when
    // told to go beyond it.
    return bytes->position();
}

// Returns null when memory runs out. On success the context owns the buffer, but it only borrows
// `bytes`, which must outlive it.
AvioContextPtr make_avio(ByteSource& bytes) {
    constexpr int kBufferBytes = 32 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer) return nullptr;
    AVIOContext* avio = avio_alloc_context(buffer, kBufferBytes, 0, &bytes, &read_cb, nullptr, &seek_cb);
    if (!avio) av_free(buffer);
    return AvioContextPtr(avio);
}

class FormatDemuxer final : public Demuxer {
public:
    static Demuxer* open(FormatRequest& request, OpenError& error);

    const AVCodecParameters* parameters(int stream_index) const override {
        return format_->streams[stream_index]->codecpar;
    }
    AVRational time_base(int stream_index) const override { return format_->streams[stream_index]->time_base; }
    bool seek_ms(std::int64_t ms, std::int64_t margin_ms) override;
    bool seek_byte(std::int64_t byte) override;
    bool tail_is_garbage(std::int64_t from) override;
    int read(AVPacket* packet) override;

private:
    bool read_failed() const { return bytes_ && bytes_->failed(); }

    // The clock as the clock map looks at it: packets read from byte places.
    class Clock final : public ClockReader {
    public:
        explicit Clock(FormatDemuxer& d) : d_(d) {}
        void restart(std::int64_t pos) override;
        bool next(ClockPacket& packet) override;
        std::int64_t position() const override { return position_; }
        bool failed() const override { return failed_ || d_.read_failed(); }

    private:
        FormatDemuxer& d_;
        PacketPtr packet_ = make_packet();
        std::int64_t position_ = 0;
        bool failed_ = false;
    };
    void find_time_bases(bool disc);
    std::int64_t frame_ticks(int stream_index) const;
    void follow_clock(AVPacket* packet);

    AvioContextPtr avio_;  // freed after format_ (declared before it)
    FormatContextPtr format_;
    ClockWatch watch_;      // the packets read since the last seek
    TimeBases bases_;       // more than one when the stream was joined from pieces
    std::int64_t data_end_ = -1;
    std::int64_t read_pos_ = 0;  // where the last packet read began
};

Demuxer* FormatDemuxer::open(FormatRequest& request, OpenError& error) {
    error = OpenError::none;
    std::unique_ptr<FormatDemuxer> d(new FormatDemuxer());
    d->bytes_ = std::move(request.bytes);

    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        error = OpenError::out_of_memory;
        return nullptr;
    }
    // A Video CD stream shows both streams in its first sectors; a short probe keeps a load
    // from a real drive quick.
    ctx->probesize = request.video_cd_file ? 1 << 20 : 4 << 20;
    ctx->max_analyze_duration = 2 * AV_TIME_BASE;
    const AVInputFormat* forced = request.video_cd_file ? av_find_input_format("mpeg") : nullptr;
    if (d->bytes_) {
        d->avio_ = make_avio(*d->bytes_);
        if (!d->avio_) {
            avformat_free_context(ctx);
            error = OpenError::out_of_memory;
            return nullptr;
        }
        ctx->pb = d->avio_.get();
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    int rc = avformat_open_input(&ctx, request.url.c_str(), forced, nullptr);
    if (rc < 0) {  // ctx is freed by a failed open
        if (d->read_failed())
            error = OpenError::read_failed;
        else if (rc == AVERROR(ENOENT) || rc == AVERROR(EACCES) || rc == AVERROR(EISDIR))
            error = OpenError::cannot_open;
        else
            error = OpenError::not_mpeg;
        return nullptr;
    }
    d->format_.reset(ctx);
    if (!is_mpeg_container(ctx->iformat->name)) {
        error = OpenError::not_mpeg;
        return nullptr;
    }
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        error = d->read_failed() ? OpenError::read_failed : OpenError::not_mpeg;
        return nullptr;
    }

    d->video_ = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    d->audio_ = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, d->video_, nullptr, 0);
    // A stream whose decoder is missing or whose parameters never showed is as good as none.
    if (d->video_ >= 0) {
        const AVCodecParameters* par = ctx->streams[d->video_]->codecpar;
        if (!avcodec_find_decoder(par->codec_id) || par->width <= 0 || par->height <= 0) d->video_ = -1;
    }
    if (d->audio_ >= 0) {
        const AVCodecParameters* par = ctx->streams[d->audio_]->codecpar;
        if (!avcodec_find_decoder(par->codec_id) || par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
            d->audio_ = -1;
    }
    if (d->video_ < 0 && d->audio_ < 0) {
        error = OpenError::not_mpeg;
        return nullptr;
    }
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (static_cast<int>(i) != d->video_ && static_cast<int>(i) != d->audio_)
            ctx->streams[i]->discard = AVDISCARD_ALL;

    StreamInfo& info = d->info_;
    info.container = ctx->iformat->name;
    info.bit_rate = ctx->bit_rate;
    if (d->video_ >= 0) {
        AVStream* st = ctx->streams[d->video_];
        info.has_video = true;
        info.width = st->codecpar->width;
        info.height = st->codecpar->height;
        info.display_width = shown_width(st->codecpar->codec_id, info.width, info.height,
                                         av_guess_sample_aspect_ratio(ctx, st, nullptr));
        AVRational fr = av_guess_frame_rate(ctx, st, nullptr);
        info.frame_rate = (fr.num > 0 && fr.den > 0) ? av_q2d(fr) : 25.0;
        info.video_codec = avcodec_get_name(st->codecpar->codec_id);
    }
    if (d->audio_ >= 0) {
        AVStream* st = ctx->streams[d->audio_];
        info.has_audio = true;
        info.sample_rate = st->codecpar->sample_rate;
        info.channels = st->codecpar->ch_layout.nb_channels;
        info.audio_codec = avcodec_get_name(st->codecpar->codec_id);
    }

    d->start_us_ = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) d->duration_ms_ = ctx->duration / 1000;
    if (has_clock(ctx->iformat->name)) d->find_time_bases(request.video_cd_file);
    if (d->read_failed()) {
        error = OpenError::read_failed;
        return nullptr;
    }
    return d.release();
}

// A stream joined from pieces (cat part1.ts part2.ts) has a clock for each: FFmpeg measures only
// from the first time to the last, so the pieces are found as the program-stream reader finds
// them, and the length adds them up. A stream of one clock keeps FFmpeg's length and seeks.
void FormatDemuxer::find_time_bases(bool disc) {
    AVIOContext* pb = format_->pb;
    if (!pb || !(pb->seekable & AVIO_SEEKABLE_NORMAL) || (format_->iformat->flags & AVFMT_NO_BYTE_SEEK)) return;
    const std::int64_t size = avio_size(pb);
    if (size <= 0) return;
    const std::int64_t start = av_rescale_q(start_us_, AVRational{1, AV_TIME_BASE}, kTicks);
    Clock clock(*this);
    data_end_ = map_clock(clock, size, start, disc ? kClockLimitsDisc : kClockLimitsFile, bases_);
    if (bases_.pieces().size() > 1 && bases_.end() > bases_.start())
        duration_ms_ = av_rescale(bases_.end() - bases_.start(), 1000, 90000);
    else
        bases_.reset(start, start);
    // Reading starts at the start again, however far the looks went.
    avformat_seek_file(format_.get(), -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE);
}

std::int64_t FormatDemuxer::frame_ticks(int stream_index) const {
    const AVStream* st = format_->streams[stream_index];
    if (stream_index == video_) {
        const AVRational fr = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        return fr.num > 0 && fr.den > 0 ? av_rescale(90000, fr.den, fr.num) : 3003;
    }
    const AVCodecParameters* par = st->codecpar;
    return par->sample_rate > 0 ? av_rescale(par->frame_size > 0 ? par->frame_size : 1152, 90000, par->sample_rate)
                                : 0;
}

void FormatDemuxer::Clock::restart(std::int64_t pos) {
    position_ = pos;
    failed_ = avformat_seek_file(d_.format_.get(), -1, INT64_MIN, pos, INT64_MAX, AVSEEK_FLAG_BYTE) < 0;
}

bool FormatDemuxer::Clock::next(ClockPacket& packet) {
    if (failed_ || !packet_) return false;
    AVPacket* pkt = packet_.get();
    if (av_read_frame(d_.format_.get(), pkt) < 0) return false;
    const int index = pkt->stream_index;
    const int first = d_.video_ >= 0 ? d_.video_ : d_.audio_;
    packet.track = index == first ? 0 : index == d_.audio_ ? 1 : -1;
    packet.pos = pkt->pos >= 0 ? pkt->pos : position_;
    const AVRational tb = d_.time_base(index);
    packet.pts = pkt->pts != AV_NOPTS_VALUE ? av_rescale_q(pkt->pts, tb, kTicks) : kNoTime;
    packet.dts = pkt->dts != AV_NOPTS_VALUE ? av_rescale_q(pkt->dts, tb, kTicks) : packet.pts;
    packet.frame_ticks = pkt->duration > 0 ? av_rescale_q(pkt->duration, tb, kTicks)
                         : packet.track >= 0 ? d_.frame_ticks(index)
                                             : 0;
    // The next packet lies after this one's start (the demuxer reads a little ahead).
    position_ = std::max(position_, packet.pos + 1);
    av_packet_unref(pkt);
    return true;
}

bool FormatDemuxer::seek_ms(std::int64_t ms, std::int64_t margin_ms) {
    watch_.reset();
    bridged_ms_ = 0;
    read_pos_ = 0;
    std::int64_t target_us = start_us_ + (ms > margin_ms ? ms - margin_ms : 0) * 1000;
    if (ms <= margin_ms) {
        // From the very start: a byte seek is exact and cannot miss the first keyframe.
        if (avformat_seek_file(format_.get(), -1, 0, 0, 0, AVSEEK_FLAG_BYTE) >= 0) return true;
    }
    if (bases_.pieces().size() > 1) {
        // A joined stream: the target on the clock of its piece, looked for in the piece's bytes
        // (a transport packet's worth is close enough).
        const std::int64_t target = av_rescale_q(target_us, AVRational{1, AV_TIME_BASE}, kTicks);
        const std::size_t piece = bases_.piece_at_time(target);
        Clock clock(*this);
        const std::int64_t at = find_time_in_piece(clock, bases_, piece, target - bases_.pieces()[piece].shift,
                                                   data_end_ > 0 ? data_end_ : avio_size(format_->pb), 188);
        if (at < 0) return false;
        read_pos_ = at;
        return avformat_seek_file(format_.get(), -1, INT64_MIN, at, INT64_MAX, AVSEEK_FLAG_BYTE) >= 0;
    }
    return avformat_seek_file(format_.get(), -1, INT64_MIN, target_us, target_us, 0) >= 0 ||
           av_seek_frame(format_.get(), -1, target_us, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool FormatDemuxer::seek_byte(std::int64_t byte) {
    watch_.reset();
    bridged_ms_ = 0;
    read_pos_ = byte;
    return avformat_seek_file(format_.get(), -1, INT64_MIN, byte, INT64_MAX, AVSEEK_FLAG_BYTE) >= 0;
}

bool FormatDemuxer::tail_is_garbage(std::int64_t from) {
    AVIOContext* pb = format_->pb;
    if (!pb) return false;
    // The callback returns -1 when the seek fails and 0 when the read fails or is at the end. It
    // moves the position that read() takes its packets from.
    return mpeg::tail_is_garbage(avio_size(pb), from, [&](std::int64_t at, std::uint8_t* buf, int n) {
        if (avio_seek(pb, at, SEEK_SET) < 0) return -1;
        return std::max(0, avio_read(pb, buf, n));
    });
}

int FormatDemuxer::read(AVPacket* packet) {
    for (;;) {
        int rc = av_read_frame(format_.get(), packet);
        if (rc < 0) return rc;
        if (packet->stream_index == video_ || packet->stream_index == audio_) {
            follow_clock(packet);
            return 0;
        }
        av_packet_unref(packet);
    }
}

// A stream joined from pieces, or whose clock jumps, goes on from the latest time at the jump,
// as the program-stream reader does for the jumps it did not find at open.
void FormatDemuxer::follow_clock(AVPacket* packet) {
    const std::int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (ts == AV_NOPTS_VALUE) return;
    const AVRational tb = time_base(packet->stream_index);
    const std::int64_t ticks = av_rescale_q(ts, tb, kTicks);
    const std::int64_t frame = packet->duration > 0 ? av_rescale_q(packet->duration, tb, kTicks) : 0;
    // On the timeline of the pieces found at open, and past a jump found only now, on from the
    // latest time before it.
    if (packet->pos >= 0) read_pos_ = packet->pos;
    const std::int64_t placed = bases_.to_timeline(read_pos_, ticks);
    const std::int64_t moved = watch_.follow(packet->stream_index == video_ ? 0 : 1, placed, frame) - ticks;
    if (moved != 0) {
        const std::int64_t by = av_rescale_q(moved, kTicks, tb);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += by;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += by;
    }
    bridged_ms_ = av_rescale(watch_.bridged(), 1000, 90000);
}

}  // namespace
}  // namespace plat::mpeg

// The entry point of the module. C linkage and default visibility keep the symbol under its plain
// name, so that it can be looked up after loading.
extern "C" __attribute__((visibility("default"))) plat::mpeg::Demuxer* vornet_open_format_demuxer(
    plat::mpeg::FormatRequest* request, plat::mpeg::OpenError* error) {
    return plat::mpeg::FormatDemuxer::open(*request, *error);
}
