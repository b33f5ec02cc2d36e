#include "platform/devices/mpeg/engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

namespace plat::mpeg {

namespace {

constexpr std::size_t kMaxFrames = 6;          // decoded pictures waiting to be shown
constexpr std::int64_t kAudioAheadMs = 300;    // sound queued at the output beyond the clock
constexpr std::size_t kMaxPacketBytes = 16u << 20;
constexpr std::int64_t kSeekMarginMs = 1500;   // a keyframe lies within this before a target
constexpr int kMaxConsecutiveErrors = 50;
constexpr std::size_t kMoveChunkFrames = 4096;

std::int64_t ms_to_samples(std::int64_t ms, int rate) { return ms * rate / 1000; }
// Rounded, so a "to" point turned into samples and back is reached.
std::int64_t samples_to_ms(std::int64_t samples, int rate) { return (samples * 1000 + rate / 2) / rate; }

CodecContextPtr open_decoder(const AVStream* st) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) return nullptr;
    ctx->pkt_timebase = st->time_base;
    // One decoding thread: an idle pool of decoder threads wakes constantly, and one thread
    // decodes a Video CD many times faster than it plays.
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The worker: demuxing and decoding of the medium, one segment at a time.

class Engine::Worker {
public:
    Worker(Engine& engine, std::unique_ptr<Demuxer> first) : e_(engine) {
        if (first) {
            seg_ = 0;
            dmx_ = std::move(first);
            open_decoders();
        }
    }

    void run();

private:
    struct Needs {
        bool move = false;         // decoded sound can go to the output
        bool audio = false;        // more sound is to be decoded
        bool video = false;        // more pictures are to be decoded
        bool finish = false;       // the data is read: drain the decoders, end the segment
        bool report_done = false;  // everything is delivered
        bool sound_over = false;   // every sample is at the output, pictures may be left
    };
    Needs needs(std::size_t frames_queued) const;
    bool have_work_locked();
    PacketPtr take(std::deque<PacketPtr>& queue);
    void begin(const Request& r);
    void step();
    bool open_segment(int index);
    void open_decoders();
    void demux_one();
    void decode_video(AVPacket* pkt);
    void decode_audio(AVPacket* pkt);
    void handle_video_frame(AVFrame* f);
    void handle_audio_frame(AVFrame* f);
    void append_audio(const std::int16_t* samples, std::int64_t start, std::int64_t count);
    bool move_audio();
    void finish_segment();
    void fail();
    void resolve(std::int64_t ms);
    void note_triggers(const AVPacket* pkt);
    std::int64_t packet_ms(const AVPacket* pkt) const;
    std::int64_t frame_ms(const AVFrame* f, int stream) const;
    bool audio_active() const { return e_.stream_ && adec_ != nullptr; }
    std::int64_t movable_samples() const;
    const Segment& segment() const { return e_.segments_[static_cast<std::size_t>(seg_)]; }

    Engine& e_;
    int seg_ = -1;
    std::unique_ptr<Demuxer> dmx_;
    CodecContextPtr vdec_, adec_;
    SwrPtr swr_;
    AVChannelLayout swr_in_layout_{};
    int swr_in_rate_ = 0, swr_in_format_ = -1;
    FramePtr frame_ = make_frame();
    PacketPtr packet_ = make_packet();
    std::deque<PacketPtr> vpk_, apk_;
    std::size_t packet_bytes_ = 0;
    std::vector<std::int16_t> convert_buf_;

    // State of the current serial.
    std::uint32_t serial_ = 0;
    bool active_ = false;          // there is a medium and work to do
    bool by_byte_ = false;
    bool resolved_ = true;         // the start time of a byte seek is known
    std::int64_t target_ms_ = 0;   // pictures before it are decoded, not shown
    bool pushed_frame_ = false;
    FramePtr fallback_;            // the last picture before the target (a seek to the end)
    std::int64_t fallback_ms_ = 0;
    bool demux_eof_ = false;
    bool video_flushed_ = false, audio_flushed_ = false;
    bool content_done_ = false;    // every segment delivered; only sound may be left to move
    std::int64_t last_content_ms_ = -1;
    int errors_ = 0;
    std::int64_t seek_pos_ = 0;     // first byte read since the seek
    std::int64_t last_packet_end_ = 0;
    bool seek_pos_known_ = false;
    std::vector<std::uint32_t> assigned_triggers_;

    // Sound: samples at the output rate, counted from the start of the medium.
    bool have_next_sample_ = false;
    std::int64_t next_sample_ = 0;
    std::vector<std::int16_t> pending_;  // interleaved stereo
    std::int64_t pending_start_ = 0;
    bool queued_since_seek_ = false;
    bool sound_over_ = false;
};

void Engine::Worker::run() {
    for (;;) {
        Request r;
        bool have_request = false;
        {
            std::unique_lock<std::mutex> lk(e_.mutex_);
            e_.worker_cv_.wait(lk, [&] { return e_.quit_ || e_.request_pending_ || have_work_locked(); });
            if (e_.quit_) return;
            if (e_.request_pending_) {
                r = e_.request_;
                e_.request_pending_ = false;
                have_request = true;
            }
        }
        if (have_request)
            begin(r);
        else
            step();
    }
}

std::int64_t Engine::Worker::movable_samples() const {
    const std::int64_t end_ms = e_.end_ms_.load();
    const auto have = static_cast<std::int64_t>(pending_.size() / 2);
    if (end_ms < 0) return have;
    const std::int64_t end_sample = ms_to_samples(end_ms, e_.out_rate_);
    return std::clamp<std::int64_t>(end_sample - pending_start_, 0, have);
}

Engine::Worker::Needs Engine::Worker::needs(std::size_t frames_queued) const {
    Needs n;
    if (!active_) return n;
    const int rate = e_.out_rate_;
    const auto pending = static_cast<std::int64_t>(pending_.size() / 2);
    if (audio_active()) {
        const std::int64_t room = ms_to_samples(kAudioAheadMs, rate) -
                                  static_cast<std::int64_t>(e_.stream_->frames_queued());
        n.move = resolved_ && room > 0 && movable_samples() > 0;
        // Decoded sound waits here for room at the output (and at a "to" point).
        n.audio = !content_done_ && !audio_flushed_ && pending < ms_to_samples(kAudioAheadMs, rate);
    }
    // The sound of the medium ended before its pictures: the clock is told so it goes on.
    n.sound_over = audio_active() && !sound_over_ && audio_flushed_ && pending_.empty() && demux_eof_ &&
                   seg_ + 1 == static_cast<int>(e_.segments_.size());
    if (content_done_) {
        n.report_done = pending_.empty() || !audio_active();
        return n;
    }
    const bool want_first = !resolved_ || !pushed_frame_;
    n.video = vdec_ && !video_flushed_ && (want_first || frames_queued < kMaxFrames);
    // At the end of the data, the decoders give what they hold and the segment ends.
    n.finish = demux_eof_ && (!n.audio || apk_.empty()) && (!n.video || vpk_.empty()) &&
               (n.audio || n.video || (video_flushed_ && (audio_flushed_ || !audio_active())));
    return n;
}

bool Engine::Worker::have_work_locked() {
    if (e_.failed_ || e_.eof_) return false;
    const Needs n = needs(e_.frames_.size());
    return n.move || n.audio || n.video || n.finish || n.report_done || n.sound_over;
}

void Engine::Worker::begin(const Request& r) {
    serial_ = r.serial;
    active_ = seg_ >= 0 || !e_.segments_.empty();
    by_byte_ = r.by_byte;
    resolved_ = !r.by_byte;
    target_ms_ = r.by_byte ? 0 : r.value;
    pushed_frame_ = false;
    fallback_.reset();
    content_done_ = false;
    last_content_ms_ = -1;
    errors_ = 0;
    seek_pos_known_ = false;
    last_packet_end_ = 0;
    assigned_triggers_.clear();
    vpk_.clear();
    apk_.clear();
    packet_bytes_ = 0;
    pending_.clear();
    queued_since_seek_ = false;
    sound_over_ = false;
    have_next_sample_ = false;
    if (!active_) return;

    int index = r.by_byte ? 0 : std::max(0, e_.segment_at(r.value));
    if (index != seg_ && !open_segment(index)) return fail();
    demux_eof_ = false;
    video_flushed_ = vdec_ == nullptr;
    audio_flushed_ = adec_ == nullptr;
    if (vdec_) avcodec_flush_buffers(vdec_.get());
    if (adec_) avcodec_flush_buffers(adec_.get());

    bool ok;
    if (r.by_byte) {
        ok = dmx_->seek_byte(r.value);
    } else {
        std::int64_t in_segment = r.value - segment().offset_ms;
        ok = dmx_->seek_ms(in_segment, kSeekMarginMs);
        have_next_sample_ = true;
        next_sample_ = ms_to_samples(r.value, e_.out_rate_);
        pending_start_ = next_sample_;
    }
    if (!ok) {
        // A stream that cannot seek is read again from its start.
        if (!open_segment(index)) return fail();
        demux_eof_ = false;
    }
}

bool Engine::Worker::open_segment(int index) {
    if (index < 0 || index >= static_cast<int>(e_.segments_.size())) return false;
    vdec_.reset();
    adec_.reset();
    dmx_.reset();
    OpenError err = OpenError::none;
    dmx_ = Demuxer::open(e_.segments_[static_cast<std::size_t>(index)].source, err);
    seg_ = index;
    if (!dmx_) return false;
    open_decoders();
    return true;
}

void Engine::Worker::open_decoders() {
    vdec_.reset();
    adec_.reset();
    if (dmx_->video_index() >= 0) vdec_ = open_decoder(dmx_->format()->streams[dmx_->video_index()]);
    if (dmx_->audio_index() >= 0 && e_.stream_)
        adec_ = open_decoder(dmx_->format()->streams[dmx_->audio_index()]);
    video_flushed_ = vdec_ == nullptr;
    audio_flushed_ = adec_ == nullptr;
}

void Engine::Worker::fail() {
    std::lock_guard<std::mutex> lk(e_.mutex_);
    if (e_.serial_ != serial_ || e_.request_pending_) return;
    e_.failed_ = true;
    e_.audio_done_ = true;  // no more sound comes: the clock must not wait for it
    active_ = false;
    e_.resolved_cv_.notify_all();
    wake_player_thread();
}

void Engine::Worker::resolve(std::int64_t ms) {
    resolved_ = true;
    target_ms_ = ms;
    // Sound decoded before the start was known: keep what lies from the start on.
    const std::int64_t start = ms_to_samples(ms, e_.out_rate_);
    if (!pending_.empty()) {
        if (pending_start_ < start) {
            const std::int64_t drop =
                std::min<std::int64_t>(start - pending_start_, static_cast<std::int64_t>(pending_.size() / 2));
            pending_.erase(pending_.begin(), pending_.begin() + drop * 2);
        } else if (pending_start_ > start) {
            pending_.insert(pending_.begin(), static_cast<std::size_t>(pending_start_ - start) * 2, 0);
        }
    }
    pending_start_ = start;
    if (!have_next_sample_ || next_sample_ < start) next_sample_ = start + static_cast<std::int64_t>(pending_.size() / 2);
    have_next_sample_ = true;
    std::lock_guard<std::mutex> lk(e_.mutex_);
    if (e_.serial_ == serial_) {
        e_.resolved_ms_ = ms;
        e_.resolved_cv_.notify_all();
    }
}

std::int64_t Engine::Worker::packet_ms(const AVPacket* pkt) const {
    std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE) return -1;
    return segment().offset_ms + dmx_->to_ms(ts, pkt->stream_index);
}

std::int64_t Engine::Worker::frame_ms(const AVFrame* f, int stream) const {
    std::int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return -1;
    return segment().offset_ms + dmx_->to_ms(ts, stream);
}

void Engine::Worker::note_triggers(const AVPacket* pkt) {
    Form2Stream* f2 = dmx_->form2();
    if (!e_.options_.auto_pause || !f2 || pkt->pos < 0) return;
    const auto& sectors = f2->trigger_sectors();
    if (sectors.empty()) return;
    const std::int64_t ms = packet_ms(pkt);
    if (ms < 0) return;
    for (std::uint32_t k : sectors) {
        const std::int64_t start = std::int64_t{k} * kPayloadBytes;
        if (start > pkt->pos) break;
        if (start < seek_pos_) continue;
        if (std::find(assigned_triggers_.begin(), assigned_triggers_.end(), k) != assigned_triggers_.end())
            continue;
        assigned_triggers_.push_back(k);
        // The first packet that starts in or after the trigger sector: everything before it
        // is shown, then the device pauses.
        if (!resolved_ || ms <= target_ms_) continue;
        std::lock_guard<std::mutex> lk(e_.mutex_);
        if (e_.serial_ != serial_) return;
        e_.triggers_ms_.push_back(ms);
        wake_player_thread();
    }
}

void Engine::Worker::demux_one() {
    int rc = dmx_->read(packet_.get());
    if (rc == AVERROR_EOF) {
        demux_eof_ = true;
        return;
    }
    if (rc < 0) {
        // A read error on a disc file is a failure; a plain file ends where it can be read.
        if (dmx_->form2() && dmx_->form2()->read_failed()) return fail();
        if (rc == AVERROR(EIO)) return fail();
        demux_eof_ = true;
        return;
    }
    if (packet_->pos >= 0) last_packet_end_ = std::max(last_packet_end_, packet_->pos + packet_->size);
    if (!seek_pos_known_ && packet_->pos >= 0) {
        seek_pos_ = packet_->pos;
        seek_pos_known_ = true;
    }
    note_triggers(packet_.get());
    PacketPtr p = make_packet();
    if (!p) return fail();
    av_packet_move_ref(p.get(), packet_.get());
    if (p->stream_index == dmx_->video_index() && vdec_) {
        packet_bytes_ += static_cast<std::size_t>(p->size);
        vpk_.push_back(std::move(p));
    } else if (p->stream_index == dmx_->audio_index() && adec_) {
        packet_bytes_ += static_cast<std::size_t>(p->size);
        apk_.push_back(std::move(p));
    }
}

void Engine::Worker::decode_video(AVPacket* pkt) {
    int rc = avcodec_send_packet(vdec_.get(), pkt);
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
        if (++errors_ > kMaxConsecutiveErrors) return fail();
    }
    for (;;) {
        rc = avcodec_receive_frame(vdec_.get(), frame_.get());
        if (rc == AVERROR(EAGAIN)) break;
        if (rc == AVERROR_EOF) {
            video_flushed_ = true;
            break;
        }
        if (rc < 0) {
            if (++errors_ > kMaxConsecutiveErrors) return fail();
            break;
        }
        errors_ = 0;
        handle_video_frame(frame_.get());
        av_frame_unref(frame_.get());
        if (!active_) return;
    }
}

void Engine::Worker::handle_video_frame(AVFrame* f) {
    std::int64_t ms = frame_ms(f, dmx_->video_index());
    if (ms < 0) ms = last_content_ms_ >= 0 ? last_content_ms_ : target_ms_;
    last_content_ms_ = std::max(last_content_ms_, ms);
    if (!resolved_) resolve(ms);
    // Half a frame of slack: a target between two pictures shows the later one.
    const std::int64_t half_frame = e_.info_.frame_rate > 0 ? static_cast<std::int64_t>(500 / e_.info_.frame_rate) : 20;
    if (ms + half_frame < target_ms_) {
        if (!fallback_) fallback_ = make_frame();
        if (fallback_) {
            av_frame_unref(fallback_.get());
            if (av_frame_ref(fallback_.get(), f) < 0) fallback_.reset();
            fallback_ms_ = ms;
        }
        return;
    }
    FramePtr copy = make_frame();
    if (!copy || av_frame_ref(copy.get(), f) < 0) return fail();
    std::lock_guard<std::mutex> lk(e_.mutex_);
    if (e_.serial_ != serial_ || e_.request_pending_) return;
    e_.frames_.push_back(VideoFrame{std::move(copy), ms, serial_});
    pushed_frame_ = true;
    fallback_.reset();
    if (e_.frame_wanted_) {
        e_.frame_wanted_ = false;
        wake_player_thread();
    }
}

void Engine::Worker::decode_audio(AVPacket* pkt) {
    int rc = avcodec_send_packet(adec_.get(), pkt);
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
        // A damaged sound frame is skipped; the gap is filled with silence.
        if (++errors_ > kMaxConsecutiveErrors) return fail();
    }
    for (;;) {
        rc = avcodec_receive_frame(adec_.get(), frame_.get());
        if (rc == AVERROR(EAGAIN)) break;
        if (rc == AVERROR_EOF) {
            audio_flushed_ = true;
            break;
        }
        if (rc < 0) break;
        handle_audio_frame(frame_.get());
        av_frame_unref(frame_.get());
        if (!active_) return;
    }
}

void Engine::Worker::handle_audio_frame(AVFrame* f) {
    const int out_rate = e_.out_rate_;
    if (!swr_ || swr_in_rate_ != f->sample_rate || swr_in_format_ != f->format ||
        av_channel_layout_compare(&swr_in_layout_, &f->ch_layout) != 0) {
        SwrContext* s = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&s, &stereo, AV_SAMPLE_FMT_S16, out_rate, &f->ch_layout,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
            swr_init(s) < 0) {
            swr_free(&s);
            return fail();
        }
        swr_.reset(s);
        av_channel_layout_uninit(&swr_in_layout_);
        av_channel_layout_copy(&swr_in_layout_, &f->ch_layout);
        swr_in_rate_ = f->sample_rate;
        swr_in_format_ = f->format;
    }
    const int capacity = swr_get_out_samples(swr_.get(), f->nb_samples);
    if (capacity <= 0) return;
    convert_buf_.resize(static_cast<std::size_t>(capacity) * 2);
    const std::int64_t delay = swr_get_delay(swr_.get(), out_rate);
    auto* out = reinterpret_cast<std::uint8_t*>(convert_buf_.data());
    const int got = swr_convert(swr_.get(), &out, capacity, const_cast<const std::uint8_t**>(f->extended_data),
                                f->nb_samples);
    if (got <= 0) return;

    const std::int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    std::int64_t start;
    if (ts != AV_NOPTS_VALUE) {
        // Counted in samples: ms would lose part of a sample at every frame.
        const AVRational tb = dmx_->format()->streams[dmx_->audio_index()]->time_base;
        start = ms_to_samples(segment().offset_ms, out_rate) + av_rescale_q(ts, tb, AVRational{1, out_rate}) -
                av_rescale(dmx_->start_us(), out_rate, AV_TIME_BASE) - delay;
        last_content_ms_ = std::max(last_content_ms_, samples_to_ms(start + got, out_rate));
    } else {
        start = have_next_sample_ ? next_sample_ : 0;
    }
    append_audio(convert_buf_.data(), start, got);
}

void Engine::Worker::append_audio(const std::int16_t* samples, std::int64_t start, std::int64_t count) {
    if (!have_next_sample_) {
        // A byte seek: the first sound fixes the timeline until the picture's start is known.
        have_next_sample_ = true;
        next_sample_ = start;
        pending_start_ = start;
    }
    const std::int64_t tolerance = e_.out_rate_ / 50;  // 20 ms of timestamp jitter
    const std::int64_t max_gap = std::int64_t{e_.out_rate_} * 60;
    if (start > next_sample_ + tolerance && start - next_sample_ < max_gap) {
        // A hole in the sound: silence keeps the clock in step with the pictures.
        if (pending_.empty()) pending_start_ = next_sample_;
        pending_.insert(pending_.end(), static_cast<std::size_t>(start - next_sample_) * 2, 0);
        next_sample_ = start;
    } else if (start >= next_sample_ + max_gap) {
        next_sample_ = start;  // a timestamp jump: start over there
        if (pending_.empty()) pending_start_ = start;
    }
    if (start < next_sample_ - tolerance || (start < next_sample_ && start + count <= next_sample_)) {
        // Sound before the seek target, or an overlap: drop what lies before the next sample.
        const std::int64_t drop = std::min(count, next_sample_ - start);
        samples += drop * 2;
        count -= drop;
    }
    if (count <= 0) return;
    if (pending_.empty()) pending_start_ = next_sample_;
    pending_.insert(pending_.end(), samples, samples + count * 2);
    next_sample_ += count;
}

bool Engine::Worker::move_audio() {
    if (!audio_active() || !resolved_ || pending_.empty()) return false;
    const std::int64_t room = ms_to_samples(kAudioAheadMs, e_.out_rate_) -
                              static_cast<std::int64_t>(e_.stream_->frames_queued());
    const std::int64_t n = std::min({room, movable_samples(), static_cast<std::int64_t>(kMoveChunkFrames)});
    if (n <= 0) return false;
    e_.mix_.apply(pending_.data(), static_cast<std::size_t>(n));
    {
        std::lock_guard<std::mutex> lk(e_.mutex_);
        if (e_.serial_ != serial_ || e_.request_pending_) return false;
        if (!queued_since_seek_) {
            e_.audio_base_sample_ = pending_start_;
            e_.audio_clock_valid_ = true;
            queued_since_seek_ = true;
            wake_player_thread();
        } else if (e_.sound_wanted_) {
            e_.sound_wanted_ = false;
            wake_player_thread();  // the output ran dry: the clock moves again now
        }
        e_.stream_->queue(pending_.data(), static_cast<std::size_t>(n));
    }
    pending_.erase(pending_.begin(), pending_.begin() + n * 2);
    pending_start_ += n;
    return true;
}

void Engine::Worker::finish_segment() {
    const Segment& s = segment();
    // The data ended well before the length the stream declared: it is cut or garbled.
    const std::int64_t tolerance = std::max<std::int64_t>(1000, s.duration_ms / 20);
    const std::int64_t reached = last_content_ms_;
    if (s.duration_ms > 0 && reached >= 0 && reached < s.offset_ms + s.duration_ms - tolerance &&
        target_ms_ < s.offset_ms + s.duration_ms - tolerance)
        return fail();
    if (reached < 0 && target_ms_ < s.offset_ms + s.duration_ms - tolerance && s.duration_ms > 0)
        return fail();  // nothing decodable at all
    // A stream that ends in a long stretch of bytes that are neither MPEG nor padding.
    if (last_packet_end_ > 0 && dmx_->tail_is_garbage(last_packet_end_)) return fail();
    if (seg_ + 1 < static_cast<int>(e_.segments_.size())) {
        if (!open_segment(seg_ + 1)) return fail();
        demux_eof_ = false;
        last_content_ms_ = -1;
        last_packet_end_ = 0;
        return;
    }
    content_done_ = true;
    if (!pushed_frame_ && fallback_) {
        std::lock_guard<std::mutex> lk(e_.mutex_);
        if (e_.serial_ != serial_) return;
        e_.frames_.push_back(VideoFrame{std::move(fallback_), fallback_ms_, serial_});
        pushed_frame_ = true;
        wake_player_thread();
    }
    pushed_frame_ = true;
    if (!resolved_) resolve(target_ms_);
}

PacketPtr Engine::Worker::take(std::deque<PacketPtr>& queue) {
    PacketPtr p = std::move(queue.front());
    queue.pop_front();
    packet_bytes_ -= static_cast<std::size_t>(p->size);
    return p;
}

void Engine::Worker::step() {
    std::size_t frames_queued;
    {
        std::lock_guard<std::mutex> lk(e_.mutex_);
        if (e_.request_pending_ || e_.serial_ != serial_) return;
        frames_queued = e_.frames_.size();
    }
    const Needs n = needs(frames_queued);
    if (n.move && move_audio()) return;
    if (n.sound_over) {
        sound_over_ = true;
        std::lock_guard<std::mutex> lk(e_.mutex_);
        if (e_.serial_ == serial_) {
            e_.audio_done_ = true;
            wake_player_thread();
        }
        return;
    }
    if (n.report_done) {
        std::lock_guard<std::mutex> lk(e_.mutex_);
        if (e_.serial_ == serial_) {
            e_.audio_done_ = true;
            e_.eof_ = true;
            e_.resolved_cv_.notify_all();
            wake_player_thread();
        }
        active_ = false;
        return;
    }
    if (n.audio && !apk_.empty()) {
        PacketPtr p = take(apk_);
        return decode_audio(p.get());
    }
    if (n.video && !vpk_.empty()) {
        PacketPtr p = take(vpk_);
        return decode_video(p.get());
    }
    if (n.finish) {
        if (n.video) return decode_video(nullptr);   // drains the decoder
        if (n.audio) return decode_audio(nullptr);
        return finish_segment();
    }
    if (!(n.audio || n.video) || demux_eof_) return;
    if (packet_bytes_ > kMaxPacketBytes) {
        // One stream runs far ahead of the other in the file. Sound missing for a long stretch
        // becomes silence, so the clock and the pictures go on.
        if (n.audio && audio_active()) {
            const std::int64_t fill = ms_to_samples(500, e_.out_rate_);
            if (pending_.empty()) pending_start_ = next_sample_;
            pending_.insert(pending_.end(), static_cast<std::size_t>(fill) * 2, 0);
            next_sample_ += fill;
            return;
        }
        if (!vpk_.empty()) {
            PacketPtr p = take(vpk_);
            return decode_video(p.get());
        }
        if (!apk_.empty()) {
            PacketPtr p = take(apk_);
            return decode_audio(p.get());
        }
    }
    demux_one();
}

// ---------------------------------------------------------------------------------------------
// The engine: commands and showing, on the player thread.

Engine::Engine(EngineListener& listener, Options options) : listener_(listener), options_(options) {}

Engine::~Engine() {
    if (hook_added_) remove_loop_hook(this);
    {
        std::lock_guard<std::mutex> lk(mutex_);
        quit_ = true;
    }
    worker_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    worker_.reset();
}

void Engine::start(std::vector<Segment> segments, std::unique_ptr<Demuxer> first) {
    segments_ = std::move(segments);
    if (first) info_ = first->info();
    length_ms_ = 0;
    for (const Segment& s : segments_) length_ms_ = std::max(length_ms_, s.offset_ms + s.duration_ms);
    picture_.set_display_width(info_.display_width);
    if (info_.has_audio && options_.sound) {
        out_rate_ = info_.sample_rate > 0 ? info_.sample_rate : 44100;
        stream_ = open_audio_stream(out_rate_, 2);
        if (stream_) {
            out_rate_ = stream_->rate();
            stream_->set_paused(true);
        }
    }
    worker_ = std::make_unique<Worker>(*this, std::move(first));
    thread_ = std::thread([this] { worker_->run(); });
    add_loop_hook(this);
    hook_added_ = true;
    seek_ms(0);
}

int Engine::segment_at(std::int64_t ms) const {
    for (std::size_t i = segments_.size(); i-- > 0;)
        if (ms >= segments_[i].offset_ms) return static_cast<int>(i);
    return segments_.empty() ? -1 : 0;
}

std::uint32_t Engine::new_serial_locked() {
    ++serial_;
    frames_.clear();
    if (stream_) {
        stream_->set_paused(true);
        stream_->clear();
    }
    audio_clock_valid_ = false;
    audio_done_ = false;
    eof_ = false;
    failed_ = false;
    triggers_ms_.clear();
    resolved_ms_ = -1;
    return serial_;
}

void Engine::seek_ms(std::int64_t ms) {
    ms = std::clamp<std::int64_t>(ms, 0, length_ms_);
    {
        std::lock_guard<std::mutex> lk(mutex_);
        request_ = Request{new_serial_locked(), false, ms};
        request_pending_ = true;
        frame_wanted_ = true;
    }
    worker_cv_.notify_all();
    playing_ = false;
    seek_target_ms_ = ms;
    wall_running_ = false;
    wall_base_ms_ = ms;
    audio_ran_dry_ = false;
    preview_due_ = true;
    fired_.clear();
    end_ms_ = -1;
}

std::int64_t Engine::seek_byte(std::int64_t byte, std::uint32_t wait_ms) {
    std::int64_t result;
    {
        std::unique_lock<std::mutex> lk(mutex_);
        request_ = Request{new_serial_locked(), true, byte};
        request_pending_ = true;
        frame_wanted_ = true;
        worker_cv_.notify_all();
        resolved_cv_.wait_for(lk, std::chrono::milliseconds(wait_ms),
                              [&] { return resolved_ms_ >= 0 || failed_ || eof_; });
        if (resolved_ms_ >= 0) {
            result = resolved_ms_;
        } else {
            // Not found in time: estimate from the Video CD rate (75 sectors a second).
            result = byte * 1000 / (kPayloadBytes * 75);
        }
    }
    result = std::clamp<std::int64_t>(result, 0, length_ms_);
    playing_ = false;
    seek_target_ms_ = result;
    wall_running_ = false;
    wall_base_ms_ = result;
    audio_ran_dry_ = false;
    preview_due_ = true;
    fired_.clear();
    end_ms_ = -1;
    return result;
}

void Engine::start_clock_locked(std::uint32_t now) {
    wall_running_ = true;
    wall_start_now_ = now;
}

void Engine::freeze_clock_locked(std::uint32_t now) {
    if (wall_running_) wall_base_ms_ += static_cast<std::int64_t>(now - wall_start_now_);
    wall_running_ = false;
}

std::int64_t Engine::clock_ms_locked(std::uint32_t now) {
    const bool audio_clock = stream_ && info_.has_audio && !audio_ran_dry_;
    if (audio_clock) {
        if (!audio_clock_valid_) {
            if (!playing_ || !audio_done_) return seek_target_ms_;
            // No sound will come at all: the platform clock runs the pictures.
            audio_ran_dry_ = true;
            wall_base_ms_ = seek_target_ms_;
            start_clock_locked(now);
            return wall_base_ms_;
        }
        const std::int64_t played = static_cast<std::int64_t>(stream_->frames_played());
        const std::int64_t ms = samples_to_ms(audio_base_sample_ + played, out_rate_);
        if (playing_ && audio_done_ && stream_->frames_queued() == 0) {
            // The sound is over but pictures are left: the platform clock takes over.
            audio_ran_dry_ = true;
            wall_base_ms_ = ms;
            start_clock_locked(now);
        }
        return ms;
    }
    if (wall_running_) return wall_base_ms_ + static_cast<std::int64_t>(now - wall_start_now_);
    return wall_base_ms_;
}

void Engine::play(std::int64_t end_ms) {
    {
        std::lock_guard<std::mutex> lk(mutex_);
        end_ms_ = end_ms;
        playing_ = true;
        if (stream_ && !audio_ran_dry_) stream_->set_paused(false);
        // Without sound the clock starts with the first picture (see run()).
        if ((!stream_ || !info_.has_audio || audio_ran_dry_) && shown_serial_ == serial_ && shown_time_ms_ >= 0)
            start_clock_locked(now_ms());
    }
    worker_cv_.notify_all();
    wake_player_thread();
}

void Engine::pause() {
    if (!playing_) return;
    const std::uint32_t now = now_ms();
    std::lock_guard<std::mutex> lk(mutex_);
    const std::int64_t pos = std::clamp<std::int64_t>(clock_ms_locked(now), 0, length_ms_);
    playing_ = false;
    if (stream_) stream_->set_paused(true);
    freeze_clock_locked(now);
    seek_target_ms_ = pos;
}

void Engine::stop_at(std::int64_t ms) {
    // Player thread, mutex_ held.
    playing_ = false;
    if (stream_) stream_->set_paused(true);
    wall_running_ = false;
    wall_base_ms_ = ms;
    seek_target_ms_ = ms;
}

std::int64_t Engine::position_ms() {
    if (!playing_) return seek_target_ms_;
    std::lock_guard<std::mutex> lk(mutex_);
    return std::clamp<std::int64_t>(clock_ms_locked(now_ms()), 0, length_ms_);
}

void Engine::set_window(win::HWND hwnd) { picture_.set_window(hwnd); }

void Engine::mark(const char* command) {
    static const char* const path = std::getenv("VORNET_MPEG_TIMING");
    if (!path || !*path) return;
    marked_ = command;
    marked_at_ = now_ms();
}

void Engine::show_frame(VideoFrame& f) {
    shown_serial_ = f.serial;
    shown_time_ms_ = f.time_ms;
    picture_.show(f.frame.get());
    if (marked_) {
        if (std::FILE* log = std::fopen(std::getenv("VORNET_MPEG_TIMING"), "a")) {
            std::fprintf(log, "%s %u\n", marked_, now_ms() - marked_at_);
            std::fclose(log);
        }
        marked_ = nullptr;
    }
}

std::uint32_t Engine::next_due_ms(std::uint32_t now) {
    // A resized window gets the picture again at its new size, also while nothing plays.
    if (picture_.window_resized()) return now;
    std::lock_guard<std::mutex> lk(mutex_);
    while (!frames_.empty() && frames_.front().serial != serial_) frames_.pop_front();
    if (failed_ && !playing_) return now;
    if (preview_due_ && (!frames_.empty() || eof_ || failed_)) return now;
    if (!playing_) return UINT32_MAX;
    const bool audio_clock = stream_ && info_.has_audio && !audio_ran_dry_;
    if (!audio_clock && !wall_running_) {
        if (!frames_.empty() || eof_) return now;  // start the clock with the first picture
        frame_wanted_ = true;
        return UINT32_MAX;
    }
    if (audio_clock && !audio_clock_valid_ && !audio_done_) {
        frame_wanted_ = true;  // woken when the first sound is queued
        return UINT32_MAX;
    }
    const std::int64_t clock = clock_ms_locked(now);
    std::int64_t due = INT64_MAX;
    auto consider = [&](std::int64_t at_ms) { due = std::min(due, std::max<std::int64_t>(0, at_ms - clock)); };
    if (!frames_.empty()) consider(frames_.front().time_ms);
    for (std::int64_t t : triggers_ms_)
        if (std::find(fired_.begin(), fired_.end(), t) == fired_.end()) consider(t);
    if (end_ms_ >= 0) consider(end_ms_);
    if ((eof_ || failed_) && frames_.empty()) {
        if (audio_clock) {
            // The end comes when the output has played what it holds.
            due = std::min<std::int64_t>(due, samples_to_ms(static_cast<std::int64_t>(stream_->frames_queued()), out_rate_));
        } else {
            due = 0;
        }
    }
    if (audio_clock) {
        // Wake the worker when half the sound queued ahead is played; when the output ran dry,
        // the worker wakes the player as it queues more.
        const std::int64_t queued_ms = samples_to_ms(static_cast<std::int64_t>(stream_->frames_queued()), out_rate_);
        // Sound queued up to a "to" point needs no more.
        const bool to_end = end_ms_ >= 0 && clock + queued_ms >= end_ms_ - 1;
        if (!audio_done_ && queued_ms > 0 && !to_end)
            due = std::min(due, std::max<std::int64_t>(0, queued_ms - kAudioAheadMs / 2));
        sound_wanted_ = queued_ms == 0 && !audio_done_;
    }
    frame_wanted_ = frames_.empty();
    if (due == INT64_MAX) return UINT32_MAX;
    return now + static_cast<std::uint32_t>(std::min<std::int64_t>(due, 1000));
}

void Engine::run(std::uint32_t now) {
    enum class Event { none, end, failed, auto_paused } event = Event::none;
    VideoFrame to_show;
    bool have_frame = false;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        while (!frames_.empty() && frames_.front().serial != serial_) frames_.pop_front();
        if (failed_ && !playing_) {
            failed_ = false;
            eof_ = true;  // nothing more comes for this serial
            preview_due_ = false;
            event = Event::failed;
        } else if (preview_due_ && !frames_.empty()) {
            to_show = std::move(frames_.front());
            frames_.pop_front();
            have_frame = true;
            preview_due_ = false;
        } else if (preview_due_ && eof_) {
            preview_due_ = false;
        }
        if (event == Event::none && playing_) {
            const bool audio_clock = stream_ && info_.has_audio && !audio_ran_dry_;
            if (!audio_clock && !wall_running_ && (!frames_.empty() || eof_ || have_frame)) {
                wall_base_ms_ = seek_target_ms_;
                start_clock_locked(now);
            }
            const std::int64_t clock = clock_ms_locked(now);
            // Every picture that is due; only the last one is shown (late ones are dropped).
            while (!frames_.empty() && frames_.front().time_ms <= clock + 2 &&
                   (end_ms_ < 0 || frames_.front().time_ms < end_ms_)) {
                to_show = std::move(frames_.front());
                frames_.pop_front();
                have_frame = true;
            }
            std::int64_t trigger = -1;
            for (std::int64_t t : triggers_ms_)
                if (t <= clock && std::find(fired_.begin(), fired_.end(), t) == fired_.end() &&
                    (trigger < 0 || t < trigger))
                    trigger = t;
            const std::int64_t end = end_ms_;
            if (trigger >= 0 && (end < 0 || trigger < end)) {
                fired_.push_back(trigger);
                playing_ = false;
                if (stream_) stream_->set_paused(true);
                freeze_clock_locked(now);
                seek_target_ms_ = std::clamp<std::int64_t>(clock, 0, length_ms_);
                event = Event::auto_paused;
            } else if (end >= 0 && clock >= end) {
                stop_at(std::min(end, length_ms_));
                event = Event::end;
            } else if ((eof_ || failed_) && frames_.empty() &&
                       (!audio_clock || stream_->frames_queued() == 0)) {
                // What was decoded before a failure is shown first; the notice comes where
                // the picture stops.
                if (failed_) {
                    failed_ = false;
                    eof_ = true;
                    stop_at(std::clamp<std::int64_t>(clock, 0, length_ms_));
                    event = Event::failed;
                } else {
                    stop_at(std::clamp<std::int64_t>(std::max(clock, length_ms_), 0, length_ms_));
                    event = Event::end;
                }
            }
        }
    }
    worker_cv_.notify_all();
    if (have_frame) show_frame(to_show);
    else if (picture_.window_resized()) picture_.repaint();
    switch (event) {
        case Event::end: listener_.engine_reached_end(); break;
        case Event::failed: listener_.engine_failed(); break;
        case Event::auto_paused: listener_.engine_auto_paused(); break;
        case Event::none: break;
    }
}

}  // namespace plat::mpeg
