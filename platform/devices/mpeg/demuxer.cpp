#include "platform/devices/mpeg/demuxer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <span>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace plat::mpeg {

namespace {

bool is_mpeg_container(const char* name) {
    for (const char* accepted : {"mpeg", "mpegts", "mpegvideo", "mp3", "vcd", "svcd"})
        if (std::strcmp(name, accepted) == 0) return true;
    return false;
}

// The first bytes of a native file, to tell a RIFF/CDXA copy of a Video CD file.
// Only a regular file: a FIFO or a device would hold the player (and FFmpeg after it) for good.
bool read_head(const std::string& path, std::uint8_t* head, std::size_t size, std::size_t& got) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct ::stat st {};
    std::FILE* f = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        ::close(fd);
        return false;
    }
    got = std::fread(head, 1, size, f);
    std::fclose(f);
    return true;
}

}  // namespace

// The byte stream of a Form 1 file on a disc (an MPEG file on a data disc).
class Demuxer::DiscBytes {
public:
    explicit DiscBytes(const DiscFileInfo& file) : file_(file) {}
    AvioContextPtr make_avio() {
        constexpr int kBufferBytes = 32 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
        if (!buffer) return nullptr;
        AVIOContext* avio = avio_alloc_context(buffer, kBufferBytes, 0, this, &read_cb, nullptr, &seek_cb);
        if (!avio) av_free(buffer);
        return AvioContextPtr(avio);
    }
    bool failed = false;

private:
    static int read_cb(void* opaque, std::uint8_t* buf, int size) {
        auto* self = static_cast<DiscBytes*>(opaque);
        std::size_t got = 0;
        if (read_disc_file(self->file_, self->pos_, std::span<std::uint8_t>(buf, static_cast<std::size_t>(size)), got) !=
            CdStatus::ok) {
            self->failed = true;
            return AVERROR(EIO);
        }
        self->pos_ += got;
        return got == 0 ? AVERROR_EOF : static_cast<int>(got);
    }
    static std::int64_t seek_cb(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<DiscBytes*>(opaque);
        const auto size = static_cast<std::int64_t>(self->file_.size_bytes);
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE: return size;
            case SEEK_SET: break;
            case SEEK_CUR: offset += static_cast<std::int64_t>(self->pos_); break;
            case SEEK_END: offset += size; break;
            default: return AVERROR(EINVAL);
        }
        if (offset < 0) return AVERROR(EINVAL);
        self->pos_ = static_cast<std::uint64_t>(std::min(offset, size));
        return static_cast<std::int64_t>(self->pos_);
    }
    DiscFileInfo file_;
    std::uint64_t pos_ = 0;
};

Demuxer::~Demuxer() = default;

std::unique_ptr<Demuxer> Demuxer::open(const StreamSource& source, OpenError& error) {
    error = OpenError::none;
    std::unique_ptr<Demuxer> d(new Demuxer());

    std::unique_ptr<SectorSource> sectors;
    if (source.disc_file && source.disc_file->form2) {
        sectors = make_disc_sector_source(*source.disc_file);
    } else if (source.disc_file) {
        d->disc_bytes_ = std::make_unique<DiscBytes>(*source.disc_file);
    } else {
        std::uint8_t head[16];
        std::size_t got = 0;
        if (!read_head(source.native_path, head, sizeof head, got)) {
            error = OpenError::cannot_open;
            return nullptr;
        }
        if (is_cdxa_header(head, got)) {
            sectors = open_cdxa_file(source.native_path);
            if (!sectors) {
                error = OpenError::not_mpeg;
                return nullptr;
            }
        }
    }

    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        error = OpenError::out_of_memory;
        return nullptr;
    }
    // A Video CD stream shows both streams in its first sectors; a short probe keeps a load
    // from a real drive quick.
    ctx->probesize = sectors ? 1 << 20 : 4 << 20;
    ctx->max_analyze_duration = 2 * AV_TIME_BASE;

    const AVInputFormat* forced = nullptr;
    std::string url = source.native_path;
    if (sectors) {
        d->form2_ = std::make_unique<Form2Stream>(std::move(sectors));
        d->avio_ = d->form2_->make_avio();
        if (!d->avio_) {
            avformat_free_context(ctx);
            error = OpenError::out_of_memory;
            return nullptr;
        }
        ctx->pb = d->avio_.get();
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        forced = av_find_input_format("mpeg");
        url = source.display_name;
    } else if (d->disc_bytes_) {
        d->avio_ = d->disc_bytes_->make_avio();
        if (!d->avio_) {
            avformat_free_context(ctx);
            error = OpenError::out_of_memory;
            return nullptr;
        }
        ctx->pb = d->avio_.get();
        ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        url = source.display_name;
    }
    int rc = avformat_open_input(&ctx, url.c_str(), forced, nullptr);
    if (rc < 0) {  // ctx is freed by a failed open
        if ((d->form2_ && d->form2_->read_failed()) || (d->disc_bytes_ && d->disc_bytes_->failed))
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
        error = (d->form2_ && d->form2_->read_failed()) ? OpenError::read_failed : OpenError::not_mpeg;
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
        AVRational sar = av_guess_sample_aspect_ratio(ctx, st, nullptr);
        info.display_width = info.width;
        // A Video CD's MPEG-1 picture is shown at its coded size, as every Video CD user knows
        // it; other pictures at their display size (480x480 at 4:3 is 640x480).
        const bool video_cd_size = st->codecpar->codec_id == AV_CODEC_ID_MPEG1VIDEO && info.width == 352 &&
                                   (info.height == 240 || info.height == 288);
        if (sar.num > 0 && sar.den > 0 && !video_cd_size) {
            // Even widths keep the picture on the grid the video window snaps to.
            const double w = info.width * av_q2d(sar);
            info.display_width = static_cast<int>(w / 2 + 0.5) * 2;
        }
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
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        d->duration_ms_ = ctx->duration / 1000;
    return d;
}

std::int64_t Demuxer::to_ms(std::int64_t ts, int stream_index) const {
    const AVRational tb = format_->streams[stream_index]->time_base;
    return av_rescale_q(ts, tb, AVRational{1, 1000}) - start_us_ / 1000;
}

std::int64_t Demuxer::from_ms(std::int64_t ms, int stream_index) const {
    const AVRational tb = format_->streams[stream_index]->time_base;
    return av_rescale_q(ms * 1000 + start_us_, AVRational{1, AV_TIME_BASE}, tb);
}

bool Demuxer::seek_ms(std::int64_t ms, std::int64_t margin_ms) {
    std::int64_t target_us = start_us_ + (ms > margin_ms ? ms - margin_ms : 0) * 1000;
    if (ms <= margin_ms) {
        // From the very start: a byte seek is exact and cannot miss the first keyframe.
        if (avformat_seek_file(format_.get(), -1, 0, 0, 0, AVSEEK_FLAG_BYTE) >= 0) return true;
    }
    return avformat_seek_file(format_.get(), -1, INT64_MIN, target_us, target_us, 0) >= 0 ||
           av_seek_frame(format_.get(), -1, target_us, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool Demuxer::seek_byte(std::int64_t byte) {
    return avformat_seek_file(format_.get(), -1, INT64_MIN, byte, INT64_MAX, AVSEEK_FLAG_BYTE) >= 0;
}

bool Demuxer::tail_is_garbage(std::int64_t from) {
    AVIOContext* pb = format_->pb;
    if (!pb) return false;
    const std::int64_t size = avio_size(pb);
    // Short tails are the normal end of a stream (its last packs, an end code, padding).
    constexpr std::int64_t kMinGarbage = 64 * 1024;
    if (size <= 0 || size - from < kMinGarbage) return false;
    // A look at a few places of the tail: padding is 0x00 or 0xFF, damage is anything.
    constexpr int kProbes = 8, kProbeBytes = 4096;
    std::uint8_t buf[kProbeBytes];
    std::int64_t other = 0, seen = 0;
    for (int i = 0; i < kProbes; ++i) {
        const std::int64_t at = from + (size - from - kProbeBytes) * i / (kProbes - 1);
        if (avio_seek(pb, at, SEEK_SET) < 0) return false;
        const int got = avio_read(pb, buf, kProbeBytes);
        if (got <= 0) continue;
        for (int k = 0; k < got; ++k) other += (buf[k] != 0x00 && buf[k] != 0xFF);
        seen += got;
    }
    return seen > 0 && other * 2 > seen;
}

int Demuxer::read(AVPacket* packet) {
    for (;;) {
        int rc = av_read_frame(format_.get(), packet);
        if (rc < 0) return rc;
        if (packet->stream_index == video_ || packet->stream_index == audio_) return 0;
        av_packet_unref(packet);
    }
}

}  // namespace plat::mpeg
