// The worker of the MPEG engine: on its own thread, it demuxes and decodes the medium one
// segment at a time (one decoding thread, audio and video), hands pictures to the player
// thread and queues sound at the output, always for the newest seek.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/demuxer.h"
#include "platform/devices/mpeg/engine_shared.h"
#include "platform/devices/mpeg/sample_timeline.h"

namespace plat::mpeg {

class Worker {
public:
    // `first` is the first segment already opened (it is kept).
    Worker(EngineShared& shared, std::unique_ptr<Demuxer> first);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The thread's loop: waits for a request or work, until `quit`.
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
    void begin(const SeekRequest& r);
    void step();
    bool open_segment(int index);
    void open_decoders();
    void demux_one();
    void decode_video(AVPacket* pkt);
    void decode_audio(AVPacket* pkt);
    void handle_video_frame(AVFrame* f);
    void handle_audio_frame(AVFrame* f);
    bool move_audio();
    void finish_segment();
    void fail();
    void resolve(std::int64_t ms);
    void note_triggers(const AVPacket* pkt);
    std::int64_t packet_ms(const AVPacket* pkt) const;
    std::int64_t frame_ms(const AVFrame* f, int stream) const;
    bool audio_active() const { return s_.stream && adec_ != nullptr; }
    std::int64_t movable_samples() const;
    const Segment& segment() const { return s_.segments[static_cast<std::size_t>(seg_)]; }

    EngineShared& s_;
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
    SampleTimeline sound_;
    bool queued_since_seek_ = false;
    bool sound_over_ = false;
};

}  // namespace plat::mpeg
