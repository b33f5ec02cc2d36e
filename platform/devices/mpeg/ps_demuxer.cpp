#include "platform/devices/mpeg/ps_demuxer.h"
#include "platform/devices/mpeg/form2_stream.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/clock_map.h"
#include "platform/devices/mpeg/time_bases.h"

namespace plat::mpeg {

namespace {

constexpr int kVideoIndex = 0;
constexpr int kAudioIndex = 1;
constexpr AVRational kTimeBase{1, 90000};
constexpr std::int64_t kTicksPerSecond = 90000;

// How much is read to learn the streams: a Video CD file shows both in its first sectors, and
// a short look keeps a load from a real drive quick.
constexpr std::int64_t kProbeBytesDisc = 1 << 20;
constexpr std::int64_t kProbeBytesFile = 4 << 20;
constexpr std::int64_t kProbeTicks = 2 * kTicksPerSecond;

constexpr std::size_t kBufferBytes = 256 * 1024;
constexpr int kReadChunk = 64 * 1024;

struct FfParserDeleter {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
using ParserPtr = std::unique_ptr<AVCodecParserContext, FfParserDeleter>;
struct ParametersDeleter {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersDeleter>;

bool is_video_id(int id) { return id >= 0xE0 && id <= 0xEF; }
bool is_audio_id(int id) { return id >= 0xC0 && id <= 0xDF; }

std::int64_t read_timestamp(const std::uint8_t* p) {
    return (std::int64_t{(p[0] >> 1) & 7} << 30) | (std::int64_t{p[1]} << 22) | (std::int64_t{p[2] >> 1} << 15) |
           (std::int64_t{p[3]} << 7) | (p[4] >> 1);
}

// One packet of a stream as it lies in the pack: its payload, and the timestamps its header gives.
struct Pes {
    int id = 0;
    int substream = -1;  // the first payload byte of a private stream
    std::int64_t pos = 0;
    std::int64_t pts = AV_NOPTS_VALUE;
    std::int64_t dts = AV_NOPTS_VALUE;
    const std::uint8_t* data = nullptr;
    int size = 0;
};

// Parses the header of a packet of `total` bytes at `p` (start code included).
bool parse_pes(const std::uint8_t* p, std::size_t total, Pes& pes) {
    std::size_t at = 6;
    pes.pts = pes.dts = AV_NOPTS_VALUE;
    if (total < 7) return false;
    if ((p[at] & 0xC0) == 0x80) {  // MPEG-2
        if (total < 9) return false;
        const int flags = p[at + 1];
        const std::size_t header = p[at + 2];
        const std::size_t fields = at + 3;
        at = fields + header;
        if (at > total) return false;
        if ((flags & 0x80) && header >= 5) pes.pts = read_timestamp(p + fields);
        if ((flags & 0xC0) == 0xC0 && header >= 10) pes.dts = read_timestamp(p + fields + 5);
    } else {  // MPEG-1: stuffing, the buffer size, then the timestamps
        for (int stuffing = 0; at < total && p[at] == 0xFF && stuffing < 16; ++stuffing) ++at;
        if (at < total && (p[at] & 0xC0) == 0x40) at += 2;
        if (at >= total) return false;
        if ((p[at] & 0xF0) == 0x20) {
            if (at + 5 > total) return false;
            pes.pts = read_timestamp(p + at);
            at += 5;
        } else if ((p[at] & 0xF0) == 0x30) {
            if (at + 10 > total) return false;
            pes.pts = read_timestamp(p + at);
            pes.dts = read_timestamp(p + at + 5);
            at += 10;
        } else if (p[at] == 0x0F) {
            ++at;
        } else {
            return false;
        }
    }
    if (pes.dts == AV_NOPTS_VALUE) pes.dts = pes.pts;
    pes.data = p + at;
    pes.size = static_cast<int>(total - at);
    if (pes.id == 0xBD && pes.size > 0) pes.substream = pes.data[0];
    return true;
}

// Reads packs from a byte source, one stream packet at a time.
class PackReader {
public:
    explicit PackReader(ByteSource& bytes) : bytes_(bytes), buf_(kBufferBytes) {}

    // From `pos` on; the next packet is the first whole one found there.
    void restart(std::int64_t pos) {
        bytes_.seek(pos);
        base_ = bytes_.position();
        begin_ = end_ = 0;
        at_end_ = false;
    }
    std::int64_t position() const { return base_ + static_cast<std::int64_t>(begin_); }
    bool failed() const { return bytes_.failed(); }

    // The next packet of a video, audio or private stream; false at the end. Its data stay
    // valid until the next call.
    bool next(Pes& pes) {
        for (;;) {
            if (!fill(4)) return false;
            if (!find_start_code()) continue;
            // A start code found in the last three bytes of the buffer: its code comes next.
            if (!fill(4)) return false;
            const int code = buf_[begin_ + 3];
            if (code < 0xB9) {  // a start code of a stream's own data, out of place: damage
                begin_ += 3;
                continue;
            }
            if (code == 0xB9) {  // the end code; more may follow
                begin_ += 4;
                continue;
            }
            if (code == 0xBA) {
                if (!skip_pack_header()) return false;
                continue;
            }
            if (!fill(6)) return false;
            const std::size_t total = 6 + (std::size_t{buf_[begin_ + 4]} << 8 | buf_[begin_ + 5]);
            const bool wanted = code == 0xBD || is_audio_id(code) || is_video_id(code);
            if (!wanted) {
                skip(total);
                continue;
            }
            // The last packet of a cut file is taken as far as it goes.
            const std::size_t have = fill(total) ? total : end_ - begin_;
            pes = Pes{};
            pes.id = code;
            pes.pos = position();
            const bool ok = parse_pes(&buf_[begin_], have, pes);
            begin_ += have;
            if (ok) return true;
        }
    }

private:
    // At least `want` bytes from begin_ on in the buffer; false when the stream has fewer.
    bool fill(std::size_t want) {
        if (end_ - begin_ >= want) return true;
        if (begin_ > 0) {
            std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            base_ += static_cast<std::int64_t>(begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        while (end_ < want && !at_end_) {
            const int n = bytes_.read(buf_.data() + end_, static_cast<int>(std::min<std::size_t>(kReadChunk, buf_.size() - end_)));
            if (n <= 0) {
                at_end_ = true;
                break;
            }
            end_ += static_cast<std::size_t>(n);
        }
        return end_ - begin_ >= want;
    }

    // Moves begin_ to the next 00 00 01; false when there is none in the buffer yet (the last
    // bytes are kept, they may be the start of one).
    bool find_start_code() {
        const std::uint8_t* p = buf_.data();
        for (std::size_t i = begin_; i + 2 < end_; ++i) {
            if (p[i + 2] > 1) {  // no start code begins at i, i + 1 or i + 2
                i += 2;
                continue;
            }
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
                begin_ = i;
                return true;
            }
        }
        begin_ = end_ >= 2 ? std::max(begin_, end_ - 2) : begin_;
        if (at_end_) begin_ = end_;
        return false;
    }

    bool skip_pack_header() {
        if (!fill(12)) return false;
        if ((buf_[begin_ + 4] & 0xC0) == 0x40) {  // MPEG-2: 14 bytes and stuffing
            if (!fill(14)) return false;
            begin_ += 14 + (buf_[begin_ + 13] & 7);
            begin_ = std::min(begin_, end_);
        } else {
            begin_ += 12;
        }
        return true;
    }

    void skip(std::size_t n) {
        if (end_ - begin_ >= n) {
            begin_ += n;
            return;
        }
        restart(position() + static_cast<std::int64_t>(n));
    }

    ByteSource& bytes_;
    std::vector<std::uint8_t> buf_;
    std::int64_t base_ = 0;  // the stream position of buf_[0]
    std::size_t begin_ = 0, end_ = 0;
    bool at_end_ = false;
};

// A chosen stream: its parser, which cuts payloads into whole pictures or sound frames.
struct Track {
    int id = -1;
    ParametersPtr parameters;
    CodecContextPtr parser_codec;  // the parser writes what it learns here
    ParserPtr parser;
    std::int64_t first_ts = AV_NOPTS_VALUE;
    std::int64_t frame_ticks = 0;
    // What fills in the timestamps a frame's packet did not carry, as FFmpeg's demuxer does it.
    std::int64_t cur_dts = AV_NOPTS_VALUE;
    std::int64_t last_ip_pts = AV_NOPTS_VALUE;
    std::int64_t last_ip_duration = 0;

    void forget_times() {
        cur_dts = last_ip_pts = AV_NOPTS_VALUE;
        last_ip_duration = 0;
    }

    // Chooses stream `stream_id` and gives it fresh parameters of `type`.
    AVCodecParameters* choose(int stream_id, AVMediaType type) {
        id = stream_id;
        parameters.reset(avcodec_parameters_alloc());
        if (parameters) parameters->codec_type = type;
        return parameters.get();
    }

    bool start_parser() {
        parser.reset(av_parser_init(parameters->codec_id));
        parser_codec.reset(avcodec_alloc_context3(nullptr));
        if (!parser || !parser_codec) return false;
        parser_codec->codec_id = parameters->codec_id;
        parser_codec->codec_type = parameters->codec_type;
        return true;
    }
};

// The pixel aspect ratios of MPEG-1, as height over width of a pixel.
constexpr std::array<double, 16> kMpeg1PelAspect = {0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                                    0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015, 0};
constexpr std::array<AVRational, 5> kMpeg2DisplayAspect = {
    {{0, 1}, {1, 1}, {4, 3}, {16, 9}, {221, 100}}};

// What the sequence header and its extensions say of the picture's shape.
struct SequenceFacts {
    bool found = false;
    int width = 0, height = 0;
    int aspect_code = 0;
    int display_width = 0, display_height = 0;  // a sequence display extension's
};

SequenceFacts read_sequence(const std::uint8_t* p, int size) {
    SequenceFacts f;
    for (int i = 0; i + 12 <= size; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) continue;
        const int code = p[i + 3];
        if (code == 0xB3 && !f.found) {
            const std::uint8_t* s = p + i + 4;
            f.found = true;
            f.width = (s[0] << 4) | (s[1] >> 4);
            f.height = ((s[1] & 0x0F) << 8) | s[2];
            f.aspect_code = s[3] >> 4;
        } else if (code == 0xB5 && f.found && (p[i + 4] >> 4) == 2) {
            // Sequence display extension: video format, colour description, display size.
            const std::uint8_t* s = p + i + 4;
            int at = (s[0] & 1) ? 4 : 1;  // 3 bytes of colour description follow when flagged
            if (i + 4 + at + 4 > size) break;
            const std::uint32_t bits = (std::uint32_t{s[at]} << 24) | (std::uint32_t{s[at + 1]} << 16) |
                                       (std::uint32_t{s[at + 2]} << 8) | s[at + 3];
            f.display_width = static_cast<int>(bits >> 18);
            f.display_height = static_cast<int>((bits >> 3) & 0x3FFF);
        } else if (code == 0x00 && f.found) {
            break;  // the first picture: the headers are over
        }
    }
    return f;
}

// The picture's pixel aspect ratio, as the MPEG decoder works it out.
AVRational sample_aspect(const SequenceFacts& f, bool mpeg2) {
    if (f.width <= 0 || f.height <= 0) return {0, 1};
    if (!mpeg2) {
        const double pel = kMpeg1PelAspect[static_cast<std::size_t>(f.aspect_code & 15)];
        return pel > 0 ? av_d2q(1.0 / pel, 255) : AVRational{0, 1};
    }
    if (f.aspect_code <= 1 || f.aspect_code >= static_cast<int>(kMpeg2DisplayAspect.size()))
        return f.aspect_code == 1 ? AVRational{1, 1} : AVRational{0, 1};
    const AVRational dar = kMpeg2DisplayAspect[static_cast<std::size_t>(f.aspect_code)];
    if (f.display_width > 0 && f.display_height > 0) {
        const AVRational shown = av_mul_q(av_div_q(dar, AVRational{f.display_width, f.display_height}),
                                          AVRational{f.width, f.height});
        // Streams often carry a display size that means nothing; it counts only when it
        // gives a usual shape.
        if (!av_cmp_q(shown, AVRational{4, 3}) || !av_cmp_q(shown, AVRational{16, 9}))
            return av_div_q(dar, AVRational{f.display_width, f.display_height});
    }
    return av_div_q(dar, AVRational{f.width, f.height});
}

class PsDemuxer final : public Demuxer {
public:
    PsDemuxer(std::unique_ptr<ByteSource> bytes, Form2Stream* form2) : reader_(*bytes) {
        bytes_ = std::move(bytes);
        form2_ = form2;
    }

    // Learns the streams; none when this is not a program stream with MPEG video or sound.
    bool probe(OpenError& error);

    const AVCodecParameters* parameters(int stream_index) const override {
        return track(stream_index).parameters.get();
    }
    AVRational time_base(int) const override { return kTimeBase; }
    bool seek_ms(std::int64_t ms, std::int64_t margin_ms) override;
    bool seek_byte(std::int64_t byte) override;
    bool tail_is_garbage(std::int64_t from) override { return mpeg::tail_is_garbage(*bytes_, from); }
    int read(AVPacket* packet) override;

private:
    const Track& track(int index) const { return index == kVideoIndex ? video_track_ : audio_track_; }
    Track* track_of(int id) {
        if (video_track_.parameters && id == video_track_.id) return &video_track_;
        if (audio_track_.parameters && id == audio_track_.id) return &audio_track_;
        return nullptr;
    }

public:
    std::unique_ptr<ByteSource> release_bytes() { return std::move(bytes_); }

private:
    bool restart(std::int64_t pos);
    bool feed(Track& t, int index, const std::uint8_t* data, int size, std::int64_t pts, std::int64_t dts,
              std::int64_t pos);
    bool queue_frame(Track& t, int index, const std::uint8_t* data, int size, std::int64_t next_pts,
                     std::int64_t next_dts);
    // The clock as the clock map looks at it.
    class Clock final : public ClockReader {
    public:
        explicit Clock(PsDemuxer& d) : d_(d) {}
        void restart(std::int64_t pos) override { d_.reader_.restart(pos); }
        bool next(ClockPacket& packet) override;
        std::int64_t position() const override { return d_.reader_.position(); }
        bool failed() const override { return d_.reader_.failed(); }

    private:
        PsDemuxer& d_;
    };
    void find_time_bases();
    void place_on_timeline(Pes& pes, int index, const Track& t);
    int index_of(const Track* t) const { return t == &video_track_ ? kVideoIndex : kAudioIndex; }

    PackReader reader_;
    Track video_track_, audio_track_;
    std::deque<PacketPtr> ready_;
    bool flushed_ = false;
    TimeBases bases_;
    std::int64_t data_end_ = -1;  // where the data ends, before a tail of padding
    ClockWatch watch_;            // the packets read since the last seek
};

bool PsDemuxer::probe(OpenError& error) {
    // A program stream begins with a pack (after padding, on some discs).
    Pes pes;
    reader_.restart(0);
    {
        // The first bytes that are not zero must be a pack's start code.
        constexpr std::int64_t kMaxLeadingZeros = 1 << 20;
        std::vector<std::uint8_t> chunk(64 * 1024);
        std::int64_t zeros = 0;
        std::uint8_t head[2] = {};
        bool found = false;
        bytes_->seek(0);
        while (!found && zeros < kMaxLeadingZeros) {
            const int got = bytes_->read(chunk.data(), static_cast<int>(chunk.size()));
            if (got < 0) {
                error = OpenError::read_failed;
                return false;
            }
            if (got == 0) return false;
            int i = 0;
            while (i < got && chunk[static_cast<std::size_t>(i)] == 0) ++i;
            zeros += i;
            if (i == got) continue;
            if (i + 2 > got) return false;
            head[0] = chunk[static_cast<std::size_t>(i)];
            head[1] = chunk[static_cast<std::size_t>(i) + 1];
            found = true;
        }
        if (!found || zeros < 2 || head[0] != 1 || head[1] != 0xBA) return false;
    }
    reader_.restart(0);

    struct Seen {
        int id = 0;
        std::int64_t first_ts = AV_NOPTS_VALUE;
        std::vector<std::uint8_t> head;  // the first payload bytes, to read its headers
        CodecContextPtr codec;
        ParserPtr parser;
        bool known = false;  // its headers have been read
        int frame_size = 0;
    };
    std::vector<Seen> seen;
    bool private_audio = false;
    const std::int64_t limit = form2_ ? kProbeBytesDisc : kProbeBytesFile;
    std::int64_t first_ts = AV_NOPTS_VALUE, last_ts = AV_NOPTS_VALUE;
    while (reader_.position() < limit && reader_.next(pes)) {
        if (pes.id == 0xBD) {
            // AC-3, DTS or LPCM sound of a DVD-like stream: FFmpeg's demuxer knows them.
            if (pes.substream >= 0x80 && pes.substream <= 0xAF) private_audio = true;
            continue;
        }
        auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.id == pes.id; });
        if (it == seen.end()) {
            Seen fresh;
            fresh.id = pes.id;
            seen.push_back(std::move(fresh));
            it = seen.end() - 1;
            it->codec.reset(avcodec_alloc_context3(nullptr));
            it->parser.reset(av_parser_init(is_video_id(pes.id) ? AV_CODEC_ID_MPEG2VIDEO : AV_CODEC_ID_MP2));
            if (!it->codec || !it->parser) {
                error = OpenError::out_of_memory;
                return false;
            }
        }
        Seen& s = *it;
        if (pes.pts != AV_NOPTS_VALUE) {
            if (s.first_ts == AV_NOPTS_VALUE || pes.pts < s.first_ts) s.first_ts = pes.pts;
            if (first_ts == AV_NOPTS_VALUE) first_ts = pes.pts;
            last_ts = pes.pts;
        }
        if (!s.known) {
            if (is_video_id(s.id) && s.head.size() < 64 * 1024) s.head.insert(s.head.end(), pes.data, pes.data + pes.size);
            const std::uint8_t* data = pes.data;
            int size = pes.size;
            while (size > 0 && !s.known) {
                std::uint8_t* out = nullptr;
                int out_size = 0;
                const int used =
                    av_parser_parse2(s.parser.get(), s.codec.get(), &out, &out_size, data, size, AV_NOPTS_VALUE,
                                     AV_NOPTS_VALUE, 0);
                if (used < 0) break;
                data += used;
                size -= used;
                if (out_size > 0) {
                    if (is_video_id(s.id)) {
                        s.known = s.parser->width > 0 && s.parser->height > 0;
                    } else {
                        s.known = s.codec->sample_rate > 0 && s.codec->ch_layout.nb_channels > 0;
                        s.frame_size = s.parser->duration;
                    }
                }
                if (used == 0 && out_size == 0) break;
            }
        }
        const bool all_known = std::all_of(seen.begin(), seen.end(), [](const Seen& x) { return x.known; });
        const bool both = std::any_of(seen.begin(), seen.end(), [](const Seen& x) { return x.known && is_video_id(x.id); }) &&
                          std::any_of(seen.begin(), seen.end(), [](const Seen& x) { return x.known && is_audio_id(x.id); });
        if (all_known && (both || (first_ts != AV_NOPTS_VALUE && last_ts - first_ts > kProbeTicks))) break;
    }
    if (reader_.failed()) {
        error = OpenError::read_failed;
        return false;
    }

    // The lowest stream number of each kind whose headers were read.
    const Seen* video = nullptr;
    const Seen* audio = nullptr;
    bool unknown_video = false;
    for (const Seen& s : seen) {
        if (is_video_id(s.id)) {
            if (!s.known) unknown_video = true;
            else if (!video || s.id < video->id) video = &s;
        } else if (s.known && (!audio || s.id < audio->id)) {
            audio = &s;
        }
    }
    // A picture stream we cannot read as MPEG, or sound we do not read: FFmpeg's turn.
    if ((!video && unknown_video) || (!audio && private_audio) || (!video && !audio)) return false;

    int next_index = 0;
    if (video) {
        video_ = next_index++;
        AVCodecParameters* chosen = video_track_.choose(video->id, AVMEDIA_TYPE_VIDEO);
        if (!chosen) {
            error = OpenError::out_of_memory;
            return false;
        }
        AVCodecParameters& par = *chosen;
        par.codec_id = video->codec->codec_id == AV_CODEC_ID_MPEG1VIDEO ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO;
        par.width = video->parser->width;
        par.height = video->parser->height;
        par.bit_rate = video->codec->bit_rate;
        const SequenceFacts seq = read_sequence(video->head.data(), static_cast<int>(video->head.size()));
        par.sample_aspect_ratio = sample_aspect(seq, par.codec_id == AV_CODEC_ID_MPEG2VIDEO);
        const AVRational fr = video->codec->framerate;
        StreamInfo& info = info_;
        info.has_video = true;
        info.width = par.width;
        info.height = par.height;
        info.display_width = shown_width(par.codec_id, par.width, par.height, par.sample_aspect_ratio);
        info.frame_rate = (fr.num > 0 && fr.den > 0) ? av_q2d(fr) : 25.0;
        info.video_codec = avcodec_get_name(par.codec_id);
        video_track_.first_ts = video->first_ts;
        video_track_.frame_ticks = static_cast<std::int64_t>(kTicksPerSecond / info.frame_rate + 0.5);
    }
    if (audio) {
        audio_ = next_index++;
        AVCodecParameters* chosen = audio_track_.choose(audio->id, AVMEDIA_TYPE_AUDIO);
        if (!chosen) {
            error = OpenError::out_of_memory;
            return false;
        }
        AVCodecParameters& par = *chosen;
        par.codec_id = audio->codec->codec_id != AV_CODEC_ID_NONE ? audio->codec->codec_id : AV_CODEC_ID_MP2;
        par.sample_rate = audio->codec->sample_rate;
        av_channel_layout_copy(&par.ch_layout, &audio->codec->ch_layout);
        par.bit_rate = audio->codec->bit_rate;
        par.frame_size = audio->frame_size;
        info_.has_audio = true;
        info_.sample_rate = par.sample_rate;
        info_.channels = par.ch_layout.nb_channels;
        info_.audio_codec = avcodec_get_name(par.codec_id);
        const int frame = audio->frame_size > 0 ? audio->frame_size : 1152;
        audio_track_.first_ts = audio->first_ts;
        audio_track_.frame_ticks = av_rescale(frame, kTicksPerSecond, par.sample_rate);
    }
    if (audio_ == kVideoIndex) {
        // Sound alone: it is stream 0.
        std::swap(video_track_, audio_track_);
    }
    info_.container = "mpeg";
    info_.bit_rate = (video ? video->codec->bit_rate : 0) + (audio ? audio->codec->bit_rate : 0);

    std::int64_t start = AV_NOPTS_VALUE;
    for (const Track* t : {&video_track_, &audio_track_})
        if (t->parameters && t->first_ts != AV_NOPTS_VALUE && (start == AV_NOPTS_VALUE || t->first_ts < start))
            start = t->first_ts;
    start_us_ = start == AV_NOPTS_VALUE ? 0 : av_rescale_q(start, kTimeBase, AVRational{1, AV_TIME_BASE});
    find_time_bases();
    if (reader_.failed()) {
        error = OpenError::read_failed;
        return false;
    }
    if (!restart(0)) {
        error = OpenError::out_of_memory;
        return false;
    }
    return true;
}

bool PsDemuxer::Clock::next(ClockPacket& packet) {
    Pes pes;
    if (!d_.reader_.next(pes)) return false;
    const Track* t = d_.track_of(pes.id);
    packet.track = t ? d_.index_of(t) : -1;
    packet.pos = pes.pos;
    packet.pts = pes.pts;
    packet.dts = pes.dts;
    packet.frame_ticks = t ? t->frame_ticks : 0;
    return true;
}

// The clocks of the stream and where each begins.
void PsDemuxer::find_time_bases() {
    const std::int64_t start = av_rescale_q(start_us_, AVRational{1, AV_TIME_BASE}, kTimeBase);
    Clock clock(*this);
    data_end_ = map_clock(clock, bytes_->size(), start, form2_ ? kClockLimitsDisc : kClockLimitsFile, bases_);
    if (bases_.end() > bases_.start()) duration_ms_ = av_rescale(bases_.end() - bases_.start(), 1000, kTicksPerSecond);
}

// Puts a packet's timestamps on the timeline: by the clock of its piece, and past a jump not
// found at open, on from the latest time before it.
void PsDemuxer::place_on_timeline(Pes& pes, int index, const Track& t) {
    if (pes.dts == AV_NOPTS_VALUE) return;
    const std::int64_t dts = watch_.follow(index, bases_.to_timeline(pes.pos, pes.dts), t.frame_ticks);
    if (pes.pts != AV_NOPTS_VALUE) pes.pts += dts - pes.dts;
    pes.dts = dts;
    bridged_ms_ = av_rescale(watch_.bridged(), 1000, kTicksPerSecond);
}

bool PsDemuxer::restart(std::int64_t pos) {
    reader_.restart(pos);
    ready_.clear();
    flushed_ = false;
    watch_.reset();
    bridged_ms_ = 0;
    for (Track* t : {&video_track_, &audio_track_}) {
        if (!t->parameters) continue;
        t->forget_times();
        if (!t->start_parser()) return false;
    }
    return true;
}

bool PsDemuxer::queue_frame(Track& t, int index, const std::uint8_t* data, int size, std::int64_t next_pts,
                            std::int64_t next_dts) {
    PacketPtr p = make_packet();
    if (!p || av_new_packet(p.get(), size) < 0) return false;
    std::memcpy(p->data, data, static_cast<std::size_t>(size));
    const AVCodecParserContext* parser = t.parser.get();
    p->stream_index = index;
    p->pos = parser->pos;
    std::int64_t pts = parser->pts, dts = parser->dts;
    const bool audio = t.parameters->codec_type == AVMEDIA_TYPE_AUDIO;
    std::int64_t duration = t.frame_ticks;
    if (audio && parser->duration > 0) {
        duration = av_rescale(parser->duration, kTicksPerSecond, t.parameters->sample_rate);
    } else if (!audio && t.parameters->codec_id == AV_CODEC_ID_MPEG2VIDEO) {
        duration = t.frame_ticks * (1 + parser->repeat_pict) / 2;  // fields, counted by the parser
    }
    // A picture that is not a B picture is shown after the ones decoded after it.
    bool delayed = !audio && parser->pict_type != AV_PICTURE_TYPE_B;
    if (pts != AV_NOPTS_VALUE && dts != AV_NOPTS_VALUE && pts > dts) delayed = true;
    if (delayed) {
        if (dts == AV_NOPTS_VALUE) dts = t.last_ip_pts;
        if (dts == AV_NOPTS_VALUE) dts = t.cur_dts;
        if (t.last_ip_duration == 0) t.last_ip_duration = duration;
        if (dts != AV_NOPTS_VALUE) t.cur_dts = dts + t.last_ip_duration;
        // Its own time is the decode time of the packet after it, when that one is regular.
        if (dts != AV_NOPTS_VALUE && pts == AV_NOPTS_VALUE && t.last_ip_duration > 0 && next_dts != AV_NOPTS_VALUE &&
            static_cast<std::uint64_t>(t.cur_dts - next_dts + 1) <= 2 && next_dts != next_pts &&
            next_pts != AV_NOPTS_VALUE)
            pts = next_dts;
        t.last_ip_duration = duration;
        t.last_ip_pts = pts;
    } else {
        if (pts == AV_NOPTS_VALUE) pts = dts;
        if (pts == AV_NOPTS_VALUE) pts = t.cur_dts;
        dts = pts;
        if (pts != AV_NOPTS_VALUE) t.cur_dts = pts + duration;
    }
    if (dts != AV_NOPTS_VALUE && (t.cur_dts == AV_NOPTS_VALUE || dts > t.cur_dts)) t.cur_dts = dts;
    p->pts = pts;
    p->dts = dts;
    p->duration = duration;
    if (audio || parser->key_frame == 1 || (parser->key_frame == -1 && parser->pict_type == AV_PICTURE_TYPE_I))
        p->flags |= AV_PKT_FLAG_KEY;
    ready_.push_back(std::move(p));
    return true;
}

bool PsDemuxer::feed(Track& t, int index, const std::uint8_t* data, int size, std::int64_t pts, std::int64_t dts,
                     std::int64_t pos) {
    // The timestamps and place go with the first bytes; the parser hands them to the frame
    // that starts in them.
    const std::int64_t next_pts = pts, next_dts = dts;
    do {
        std::uint8_t* out = nullptr;
        int out_size = 0;
        const int used = av_parser_parse2(t.parser.get(), t.parser_codec.get(), &out, &out_size, data, size, pts,
                                          dts, pos);
        if (used < 0) return true;
        pts = dts = AV_NOPTS_VALUE;
        pos = -1;
        data += used;
        size -= used;
        if (out_size > 0 && !queue_frame(t, index, out, out_size, next_pts, next_dts)) return false;
        if (used == 0 && out_size == 0) break;
    } while (size > 0);
    return true;
}

int PsDemuxer::read(AVPacket* packet) {
    for (;;) {
        if (!ready_.empty()) {
            av_packet_move_ref(packet, ready_.front().get());
            ready_.pop_front();
            return 0;
        }
        if (flushed_) return reader_.failed() ? AVERROR(EIO) : AVERROR_EOF;
        Pes pes;
        if (!reader_.next(pes)) {
            // The parsers give up the frames they still hold.
            flushed_ = true;
            for (int index : {video_, audio_}) {
                if (index < 0) continue;
                Track& t = index == kVideoIndex ? video_track_ : audio_track_;
                std::uint8_t* out = nullptr;
                int out_size = 0;
                av_parser_parse2(t.parser.get(), t.parser_codec.get(), &out, &out_size, nullptr, 0, AV_NOPTS_VALUE,
                                 AV_NOPTS_VALUE, -1);
                if (out_size > 0 && !queue_frame(t, index, out, out_size, AV_NOPTS_VALUE, AV_NOPTS_VALUE))
                    return AVERROR(ENOMEM);
            }
            continue;
        }
        Track* t = track_of(pes.id);
        if (!t || pes.size <= 0) continue;
        const int index = index_of(t);
        place_on_timeline(pes, index, *t);
        if (!feed(*t, index, pes.data, pes.size, pes.pts, pes.dts, pes.pos)) return AVERROR(ENOMEM);
    }
}

bool PsDemuxer::seek_ms(std::int64_t ms, std::int64_t margin_ms) {
    // From the very start: exact, and the first keyframe cannot be missed.
    if (ms <= margin_ms) return seek_byte(0);
    const std::int64_t target =
        av_rescale_q(start_us_ + (ms - margin_ms) * 1000, AVRational{1, AV_TIME_BASE}, kTimeBase);
    // The target on the clock of its piece, looked for in the piece's bytes.
    const std::size_t piece = bases_.piece_at_time(target);
    const std::int64_t own = target - bases_.pieces()[piece].shift;
    // The last place whose first timestamp is not after the target, found by halving; packs
    // are small, so a sector's worth is close enough.
    Clock clock(*this);
    const std::int64_t lo = find_time_in_piece(clock, bases_, piece, own, data_end_ > 0 ? data_end_ : bytes_->size(), 2324);
    if (lo < 0) return false;
    return restart(lo);
}

bool PsDemuxer::seek_byte(std::int64_t byte) {
    if (byte < 0) return false;
    return restart(byte);
}

}  // namespace

std::unique_ptr<Demuxer> open_program_stream(std::unique_ptr<ByteSource>& bytes, Form2Stream* form2,
                                             OpenError& error) {
    error = OpenError::none;
    auto d = std::make_unique<PsDemuxer>(std::move(bytes), form2);
    if (d->probe(error)) return d;
    // Not ours: the bytes go back to the caller.
    bytes = d->release_bytes();
    return nullptr;
}

}  // namespace plat::mpeg
