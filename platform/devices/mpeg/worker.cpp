/*
 * Reads, decodes and hands over the pictures and sound of a list of segments, on a loop that
 * sleeps while nothing is wanted. A seek request goes to begin(), which clears the state of the
 * last one and positions the demuxer; otherwise step() does one small piece of work chosen by
 * needs(). Packets wait in two queues, decoded pictures go to the shared frame list, and sound
 * goes through sound_ to the output stream. Results are published under the shared mutex and only
 * while the serial is still the one begin() took, so a superseded seek leaves nothing behind.
 */
#include "platform/devices/mpeg/worker.h"
#include "platform/devices/mpeg/form2_stream.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include "platform/host.h"

namespace plat::mpeg {

namespace {

// A threshold for both packet queues together, not a hard cap: step() looks at it before reading,
// so the last packet read may go past it.
constexpr std::size_t kMaxPacketBytes = 16u << 20;
constexpr std::int64_t kSeekMarginMs = 1500;   // a keyframe lies within this before a target
constexpr int kMaxConsecutiveErrors = 50;
constexpr std::size_t kMoveChunkFrames = 4096;

// MPEG audio decodes at half the cost in floating point: its synthesis filter is vectorised only
// there. The sound goes through the resampler either way.
const AVCodec* find_decoder(AVCodecID id) {
    const char* faster = id == AV_CODEC_ID_MP1   ? "mp1float"
                         : id == AV_CODEC_ID_MP2 ? "mp2float"
                         : id == AV_CODEC_ID_MP3 ? "mp3float"
                                                 : nullptr;
    const AVCodec* codec = faster ? avcodec_find_decoder_by_name(faster) : nullptr;
    // A libavcodec built without the floating-point decoder falls back to its default one for the
    // codec.
    return codec ? codec : avcodec_find_decoder(id);
}

// Null on any failure. open_decoders() then marks that side as flushed, and playback goes on
// without it.
CodecContextPtr open_decoder(const Demuxer& dmx, int stream) {
    const AVCodecParameters* par = dmx.parameters(stream);
    const AVCodec* codec = find_decoder(par->codec_id);
    if (!codec) return nullptr;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx.get(), par) < 0) return nullptr;
    // Packets keep the demuxer's ticks, so the decoder has to be told their unit to work with
    // their timestamps.
    ctx->pkt_timebase = dmx.time_base(stream);
    // One decoding thread: an idle pool of decoder threads wakes constantly, and one thread
    // decodes a Video CD many times faster than it plays.
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    return ctx;
}

}  // namespace

Worker::Worker(EngineShared& shared, std::unique_ptr<Demuxer> first) : s_(shared), sound_(shared.out_rate) {
    if (first) {
        // The demuxer handed in is already open on segment 0; recording that lets begin() use it
        // without opening the segment again.
        seg_ = 0;
        dmx_ = std::move(first);
        open_decoders();
    }
}

// The layout is a plain C struct that can own memory, so no member destructor frees it.
Worker::~Worker() { av_channel_layout_uninit(&swr_in_layout_); }

void Worker::run() {
    for (;;) {
        SeekRequest r;
        bool have_request = false;
        {
            std::unique_lock<std::mutex> lk(s_.mutex);
            // The same needs() that step() acts on decides here whether to wake. A condition added
            // to one and not the other would make the thread spin or sleep through work.
            s_.worker_cv.wait(lk, [&] { return s_.quit || s_.request_pending || have_work_locked(); });
            if (s_.quit) return;
            if (s_.request_pending) {
                r = s_.request;
                s_.request_pending = false;
                have_request = true;
            }
        }
        // Both run without the lock held by this loop, since they take the mutex themselves. A
        // request goes first, so no work is done for a position already given up.
        if (have_request)
            begin(r);
        else
            step();
    }
}

std::int64_t Worker::movable_samples() const {
    // A negative end means no "to" point, and is passed on as -1 rather than converted to samples.
    const std::int64_t end_ms = s_.end_ms.load();
    return sound_.movable(end_ms < 0 ? -1 : ms_to_samples(end_ms, s_.out_rate));
}

// Decides from the worker's own state and a frame count the caller read under the mutex. It
// changes nothing, so the wait predicate may call it as often as it likes.
Worker::Needs Worker::needs(std::size_t frames_queued) const {
    Needs n;
    if (!active_) return n;
    const int rate = s_.out_rate;
    const std::int64_t pending = sound_.pending_frames();
    if (audio_active()) {
        const std::int64_t room = ms_to_samples(kAudioAheadMs, rate) -
                                  static_cast<std::int64_t>(s_.stream->frames_queued());
        n.move = resolved_ && room > 0 && movable_samples() > 0;
        // Decoded sound waits here for room at the output (and at a "to" point).
        n.audio = !content_done_ && !audio_flushed_ && pending < ms_to_samples(kAudioAheadMs, rate);
    }
    // The sound of the medium ended before its pictures: the clock is told so it goes on.
    n.sound_over = audio_active() && !sound_over_ && audio_flushed_ && pending == 0 && demux_eof_ &&
                   seg_ + 1 == static_cast<int>(s_.segments.size());
    // Once the last segment is finished, the end is reported only after the decoded sound still
    // waiting has gone to the output; without active sound it is reported at once.
    if (content_done_) {
        n.report_done = pending == 0 || !audio_active();
        return n;
    }
    // Until the position is known and a picture has been handed over, decoding goes on even with a
    // full frame list; otherwise a seek could stall before its first picture.
    const bool want_first = !resolved_ || !pushed_frame_;
    n.video = vdec_ && !video_flushed_ && (want_first || frames_queued < kMaxFrames);
    // At the end of the data, the decoders give what they hold and the segment ends.
    n.finish = demux_eof_ && (!n.audio || apk_.empty()) && (!n.video || vpk_.empty()) &&
               (n.audio || n.video || (video_flushed_ && (audio_flushed_ || !audio_active())));
    return n;
}

bool Worker::have_work_locked() {
    // After a failure or the end there is nothing to do, so while these flags stand only a request
    // or quit wakes the thread.
    if (s_.failed || s_.eof) return false;
    const Needs n = needs(s_.frames.size());
    return n.move || n.audio || n.video || n.finish || n.report_done || n.sound_over;
}

void Worker::begin(const SeekRequest& r) {
    serial_ = r.serial;
    active_ = seg_ >= 0 || !s_.segments.empty();
    by_byte_ = r.by_byte;
    // A byte position has no known time yet. The first decoded picture supplies it through
    // resolve(), which also replaces the target of 0 set below.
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
    queued_since_seek_ = false;
    sound_over_ = false;
    sound_.start_unknown();
    if (!active_) return;

    // Byte seeks go to the first segment; a time that segment_at() gives a negative index for is
    // taken to segment 0 as well.
    int index = r.by_byte ? 0 : std::max(0, s_.segment_at(r.value));
    if (index != seg_ && !open_segment(index)) return fail();
    demux_eof_ = false;
    video_flushed_ = vdec_ == nullptr;
    audio_flushed_ = adec_ == nullptr;
    // Drops what the decoders hold from the old position. It also makes a decoder that was drained
    // at the end of the data accept packets again.
    if (vdec_) avcodec_flush_buffers(vdec_.get());
    if (adec_) avcodec_flush_buffers(adec_.get());

    bool ok;
    if (r.by_byte) {
        ok = dmx_->seek_byte(r.value);
    } else {
        // The demuxer counts from the start of its own segment: a target of 65000 in a segment
        // with offset 60000 seeks to 5000.
        std::int64_t in_segment = r.value - segment().offset_ms;
        ok = dmx_->seek_ms(in_segment, kSeekMarginMs);
        sound_.start_at(ms_to_samples(r.value, s_.out_rate));
    }
    if (!ok) {
        // A stream that cannot seek is read again from its start.
        if (!open_segment(index)) return fail();
        demux_eof_ = false;
    }
}

// Replaces the demuxer and both decoders. It leaves demux_eof_ alone, so each caller clears it
// after a success; left set, the new segment would end before a packet was read.
bool Worker::open_segment(int index) {
    if (index < 0 || index >= static_cast<int>(s_.segments.size())) return false;
    vdec_.reset();
    adec_.reset();
    dmx_.reset();
    OpenError err = OpenError::none;
    dmx_ = Demuxer::open(s_.segments[static_cast<std::size_t>(index)].source, err);
    seg_ = index;
    if (!dmx_) return false;
    open_decoders();
    return true;
}

void Worker::open_decoders() {
    vdec_.reset();
    adec_.reset();
    if (dmx_->video_index() >= 0) vdec_ = open_decoder(*dmx_, dmx_->video_index());
    // Without an output stream no sound decoder is opened, and sound packets are dropped in
    // demux_one().
    if (dmx_->audio_index() >= 0 && s_.stream)
        adec_ = open_decoder(*dmx_, dmx_->audio_index());
    // A missing decoder counts as flushed, so the end of a segment does not wait for it.
    video_flushed_ = vdec_ == nullptr;
    audio_flushed_ = adec_ == nullptr;
}

// Takes the mutex, so it must not be called with it held. If a newer request has come, nothing is
// marked as failed and the loop goes on to that request.
void Worker::fail() {
    std::lock_guard<std::mutex> lk(s_.mutex);
    if (s_.serial != serial_ || s_.request_pending) return;
    s_.failed = true;
    s_.audio_done = true;  // no more sound comes: the clock must not wait for it
    active_ = false;
    s_.resolved_cv.notify_all();
    wake_player_thread();
}

// Fixes the time playback starts from and wakes those waiting for it. Takes the mutex, so it must
// be called without it.
void Worker::resolve(std::int64_t ms) {
    resolved_ = true;
    target_ms_ = ms;
    sound_.resolve(ms_to_samples(ms, s_.out_rate));
    std::lock_guard<std::mutex> lk(s_.mutex);
    if (s_.serial == serial_) {
        s_.resolved_ms = ms;
        s_.resolved_cv.notify_all();
    }
}

// Gives -1 for a packet without any timestamp, which callers must test for.
std::int64_t Worker::packet_ms(const AVPacket* pkt) const {
    std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts == AV_NOPTS_VALUE) return -1;
    return segment().offset_ms + dmx_->to_ms(ts, pkt->stream_index);
}

std::int64_t Worker::frame_ms(const AVFrame* f, int stream) const {
    std::int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return -1;
    return segment().offset_ms + dmx_->to_ms(ts, stream);
}

// Turns trigger sectors into pause times while reading, before the packet is decoded. demux_one()
// sets seek_pos_ first, because the sectors before it belong to data this seek skipped.
void Worker::note_triggers(const AVPacket* pkt) {
    Form2Stream* f2 = dmx_->form2();
    if (!s_.auto_pause || !f2 || pkt->pos < 0) return;
    const auto& sectors = f2->trigger_sectors();
    if (sectors.empty()) return;
    const std::int64_t ms = packet_ms(pkt);
    if (ms < 0) return;
    for (std::uint32_t k : sectors) {
        const std::int64_t start = std::int64_t{k} * kPayloadBytes;
        // Stopping here relies on the sectors being in ascending order.
        if (start > pkt->pos) break;
        if (start < seek_pos_) continue;
        // Later packets lie past the same sector too; without this check each of them would add
        // another pause.
        if (std::find(assigned_triggers_.begin(), assigned_triggers_.end(), k) != assigned_triggers_.end())
            continue;
        assigned_triggers_.push_back(k);
        // The first packet that starts in or after the trigger sector: everything before it
        // is shown, then the device pauses.
        if (!resolved_ || ms <= target_ms_) continue;
        std::lock_guard<std::mutex> lk(s_.mutex);
        if (s_.serial != serial_) return;
        s_.triggers_ms.push_back(ms);
        wake_player_thread();
    }
}

void Worker::demux_one() {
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
    // Keeps the furthest packet end, which finish_segment() uses to look at what follows the last
    // packet.
    if (packet_->pos >= 0) last_packet_end_ = std::max(last_packet_end_, packet_->pos + packet_->size);
    if (!seek_pos_known_ && packet_->pos >= 0) {
        seek_pos_ = packet_->pos;
        seek_pos_known_ = true;
    }
    note_triggers(packet_.get());
    PacketPtr p = make_packet();
    if (!p) return fail();
    // Moves the data out of packet_, leaving it blank for the next read. A packet of neither
    // chosen stream is freed when p goes out of scope.
    av_packet_move_ref(p.get(), packet_.get());
    if (p->stream_index == dmx_->video_index() && vdec_) {
        packet_bytes_ += static_cast<std::size_t>(p->size);
        vpk_.push_back(std::move(p));
    } else if (p->stream_index == dmx_->audio_index() && adec_) {
        packet_bytes_ += static_cast<std::size_t>(p->size);
        apk_.push_back(std::move(p));
    }
}

// Sends one packet, or null to drain, then takes every picture that is ready. Emptying the decoder
// each time leaves it able to accept the next packet.
void Worker::decode_video(AVPacket* pkt) {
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
        // handle_video_frame() may have failed the playback, which clears active_.
        if (!active_) return;
    }
}

void Worker::handle_video_frame(AVFrame* f) {
    std::int64_t ms = frame_ms(f, dmx_->video_index());
    // A picture without a time takes the latest one reached, or the target when there is none.
    if (ms < 0) ms = last_content_ms_ >= 0 ? last_content_ms_ : target_ms_;
    last_content_ms_ = std::max(last_content_ms_, ms);
    if (!resolved_) resolve(ms);
    // Half a frame of slack: a target between two pictures shows the later one.
    const std::int64_t half_frame = s_.info.frame_rate > 0 ? static_cast<std::int64_t>(500 / s_.info.frame_rate) : 20;
    // At 25 pictures a second half a frame is 20 ms. For target 1030 the picture at 1000 is held
    // back (1020 < 1030) and the one at 1040 goes out; for target 1010 the one at 1000 goes out.
    if (ms + half_frame < target_ms_) {
        // Only the last picture before the target is kept. finish_segment() shows it if the data
        // ends before the target is reached.
        if (!fallback_) fallback_ = make_frame();
        if (fallback_) {
            av_frame_unref(fallback_.get());
            av_frame_move_ref(fallback_.get(), f);
            fallback_ms_ = ms;
        }
        return;
    }
    // The decoder's frame is handed on, not copied: it is refilled by the next receive.
    FramePtr copy = make_frame();
    if (!copy) return fail();
    av_frame_move_ref(copy.get(), f);
    std::lock_guard<std::mutex> lk(s_.mutex);
    // Checked under the same lock as the push, so a picture from before a new seek is dropped
    // instead of queued.
    if (s_.serial != serial_ || s_.request_pending) return;
    s_.frames.push_back(VideoFrame{std::move(copy), ms, serial_});
    pushed_frame_ = true;
    fallback_.reset();
    if (s_.frame_wanted) {
        // The wish is cleared when served, so the player thread is woken once for it and not for
        // every picture.
        s_.frame_wanted = false;
        wake_player_thread();
    }
}

void Worker::decode_audio(AVPacket* pkt) {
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

// Turns a decoded frame into interleaved 16-bit stereo at the output rate and gives it to sound_
// with its place on the timeline, counted in samples.
void Worker::handle_audio_frame(AVFrame* f) {
    const int out_rate = s_.out_rate;
    // The resampler is kept from frame to frame and made again only when the rate, sample format
    // or channel layout of the input changes, as it may between segments.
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
        // A copy of our own is needed, because the caller releases the frame after this call.
        av_channel_layout_copy(&swr_in_layout_, &f->ch_layout);
        swr_in_rate_ = f->sample_rate;
        swr_in_format_ = f->format;
    }
    const int capacity = swr_get_out_samples(swr_.get(), f->nb_samples);
    if (capacity <= 0) return;
    // Two values for each sample frame, left and right.
    convert_buf_.resize(static_cast<std::size_t>(capacity) * 2);
    // Must be read before converting: the output begins with samples the resampler still held from
    // earlier frames, so it starts this much before the frame's own time.
    const std::int64_t delay = swr_get_delay(swr_.get(), out_rate);
    auto* out = reinterpret_cast<std::uint8_t*>(convert_buf_.data());
    const int got = swr_convert(swr_.get(), &out, capacity, const_cast<const std::uint8_t**>(f->extended_data),
                                f->nb_samples);
    if (got <= 0) return;

    const std::int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    std::int64_t start;
    if (ts != AV_NOPTS_VALUE) {
        // Counted in samples: ms would lose part of a sample at every frame.
        const AVRational tb = dmx_->time_base(dmx_->audio_index());
        // At 44100 Hz, an offset of 2000 ms gives 88200, a timestamp of one second adds 44100 and
        // a stream start of 0.5 s takes off 22050: sample 110250, less the delay.
        start = ms_to_samples(segment().offset_ms, out_rate) + av_rescale_q(ts, tb, AVRational{1, out_rate}) -
                av_rescale(dmx_->start_us(), out_rate, AV_TIME_BASE) - delay;
        last_content_ms_ = std::max(last_content_ms_, samples_to_ms(start + got, out_rate));
    } else {
        return sound_.append_next(convert_buf_.data(), got);
    }
    sound_.append(convert_buf_.data(), start, got);
}

// Sends one chunk of waiting sound to the output. False means nothing was sent, and step() goes on
// to other work.
bool Worker::move_audio() {
    if (!audio_active() || !resolved_ || sound_.pending_frames() == 0) return false;
    const std::int64_t room = ms_to_samples(kAudioAheadMs, s_.out_rate) -
                              static_cast<std::int64_t>(s_.stream->frames_queued());
    const std::int64_t n = std::min({room, movable_samples(), static_cast<std::int64_t>(kMoveChunkFrames)});
    if (n <= 0) return false;
    // Changes the waiting samples in place, so they must be queued and consumed in this same call
    // or they would be mixed twice. The only way out in between is a superseded seek.
    s_.mix.apply(sound_.pending(), static_cast<std::size_t>(n));
    {
        std::lock_guard<std::mutex> lk(s_.mutex);
        if (s_.serial != serial_ || s_.request_pending) return false;
        if (!queued_since_seek_) {
            // The first chunk after a seek tells the clock which timeline sample the output starts
            // with.
            s_.audio_base_sample = sound_.pending_start();
            s_.audio_clock_valid = true;
            queued_since_seek_ = true;
            wake_player_thread();
        } else if (s_.sound_wanted) {
            s_.sound_wanted = false;
            wake_player_thread();  // the output ran dry: the clock moves again now
        }
        s_.stream->queue(sound_.pending(), static_cast<std::size_t>(n));
    }
    // Only after queueing, which still reads from the waiting samples.
    sound_.consume(n);
    return true;
}

// Runs once the decoders are drained: rejects data that ended too early, then opens the next
// segment or marks the content as done.
void Worker::finish_segment() {
    const Segment& s = segment();
    // The data ended well before the length the stream declared: it is cut or garbled.
    const std::int64_t tolerance = std::max<std::int64_t>(1000, s.duration_ms / 20);
    // Time the demuxer's bridges took out is put back, so the position can be compared with the
    // declared length.
    const std::int64_t reached = last_content_ms_ < 0 ? -1 : last_content_ms_ + dmx_->bridged_ms();
    // The tolerance is a twentieth of the length, at least a second: 600000 ms allows 30000, so an
    // end at 560000 fails and one at 580000 passes. A target inside that last stretch is exempt.
    if (s.duration_ms > 0 && reached >= 0 && reached < s.offset_ms + s.duration_ms - tolerance &&
        target_ms_ < s.offset_ms + s.duration_ms - tolerance)
        return fail();
    if (reached < 0 && target_ms_ < s.offset_ms + s.duration_ms - tolerance && s.duration_ms > 0)
        return fail();  // nothing decodable at all
    // A stream that ends in a long stretch of bytes that are neither MPEG nor padding.
    if (last_packet_end_ > 0 && dmx_->tail_is_garbage(last_packet_end_)) return fail();
    if (seg_ + 1 < static_cast<int>(s_.segments.size())) {
        if (!open_segment(seg_ + 1)) return fail();
        demux_eof_ = false;
        // The next segment's length check must measure only what that segment itself delivers.
        last_content_ms_ = -1;
        last_packet_end_ = 0;
        return;
    }
    content_done_ = true;
    // The target lies after the last picture, so the picture held back before it is shown.
    if (!pushed_frame_ && fallback_) {
        std::lock_guard<std::mutex> lk(s_.mutex);
        if (s_.serial != serial_) return;
        s_.frames.push_back(VideoFrame{std::move(fallback_), fallback_ms_, serial_});
        pushed_frame_ = true;
        wake_player_thread();
    }
    pushed_frame_ = true;
    // Nothing gave a time; the target is reported so that waiters are released.
    if (!resolved_) resolve(target_ms_);
}

// The queue must not be empty. Packets leave through here so that packet_bytes_ stays in step with
// the queues.
PacketPtr Worker::take(std::deque<PacketPtr>& queue) {
    PacketPtr p = std::move(queue.front());
    queue.pop_front();
    packet_bytes_ -= static_cast<std::size_t>(p->size);
    return p;
}

// Does at most one piece of work and returns, so run() can notice a new request in between. Sound
// for the output comes first, then the end reports, decoding, draining and, last, reading.
void Worker::step() {
    std::size_t frames_queued;
    {
        std::lock_guard<std::mutex> lk(s_.mutex);
        if (s_.request_pending || s_.serial != serial_) return;
        frames_queued = s_.frames.size();
    }
    const Needs n = needs(frames_queued);
    if (n.move && move_audio()) return;
    if (n.sound_over) {
        // Remembered so that needs() asks for this report only once after a seek.
        sound_over_ = true;
        std::lock_guard<std::mutex> lk(s_.mutex);
        if (s_.serial == serial_) {
            s_.audio_done = true;
            wake_player_thread();
        }
        return;
    }
    if (n.report_done) {
        std::lock_guard<std::mutex> lk(s_.mutex);
        if (s_.serial == serial_) {
            s_.audio_done = true;
            s_.eof = true;
            s_.resolved_cv.notify_all();
            wake_player_thread();
        }
        // Makes needs() come back empty until begin() sets it again.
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
        // Each decoder is drained in its own step and then counts as flushed; when none is left to
        // drain, finish_segment() is reached.
        if (n.video) return decode_video(nullptr);   // drains the decoder
        if (n.audio) return decode_audio(nullptr);
        return finish_segment();
    }
    if (!(n.audio || n.video) || demux_eof_) return;
    if (packet_bytes_ > kMaxPacketBytes) {
        // One stream runs far ahead of the other in the file. Sound missing for a long stretch
        // becomes silence, so the clock and the pictures go on.
        if (n.audio && audio_active()) {
            // Half a second for each step, 22050 frames at 44100 Hz, until enough sound waits and
            // needs() stops asking for it.
            const std::int64_t fill = ms_to_samples(500, s_.out_rate);
            sound_.append_silence(fill);
            return;
        }
        if (!vpk_.empty()) {
            PacketPtr p = take(vpk_);
            return decode_video(p.get());
        }
        // Pictures are wanted but only sound packets are queued. Decoding one, though enough sound
        // already waits, makes room to read on to the pictures.
        if (!apk_.empty()) {
            PacketPtr p = take(apk_);
            return decode_audio(p.get());
        }
    }
    // Something is wanted and its queue is empty, so one more packet is read; the next step
    // decides again.
    demux_one();
}

}  // namespace plat::mpeg
