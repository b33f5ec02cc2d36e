// Play items for the map: how long one plays, and the first picture of a menu's play item as a
// thumbnail with the menu's areas drawn on it.
#include <algorithm>

#include "platform/cdrom.h"
#include "platform/devices/mpeg/av_ptr.h"
#include "platform/devices/mpeg/demuxer.h"
#include "platform/devices/mpeg/form2_stream.h"
#include "platform/devices/mpeg/scaler.h"
#include "platform/pbcmap.h"

namespace plat::pbcmap {
namespace {

constexpr double kSectorsPerSecond = 75.0;  // a CD read at single speed
// Counts packets of every stream, not just video, so a file whose picture never completes can't
// keep the reader going to its end.
constexpr int kMaxPacketsForPicture = 4000;

// Null when the file can't be opened; the reason in `error` is dropped, as the callers only need
// to know that there is nothing to read.
std::unique_ptr<mpeg::Demuxer> open_item(const DiscFileInfo& file, const std::string& path) {
    mpeg::StreamSource source;
    source.disc_file = file;
    source.display_name = path;
    mpeg::OpenError error = mpeg::OpenError::none;
    return mpeg::Demuxer::open(source, error);
}

// Sectors of the file that lie before `start_sector` (0 when it is not inside the file).
std::uint32_t sectors_before(const DiscFileInfo& file, std::int32_t start_sector) {
    // With first_lsn 1000 and 500 sectors, a start of 1200 gives 200, while 900 and 1500 both give
    // 0, the whole file. Testing this first keeps the unsigned subtraction below from wrapping.
    if (start_sector <= file.first_lsn) return 0;
    const auto skip = static_cast<std::uint32_t>(start_sector - file.first_lsn);
    return skip < file.sector_count ? skip : 0;
}

// The first picture of the stream from the reader's position; null when none decodes.
mpeg::FramePtr first_picture(mpeg::Demuxer& demuxer) {
    const int index = demuxer.video_index();
    if (index < 0) return nullptr;
    const AVCodecParameters* par = demuxer.parameters(index);
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return nullptr;
    mpeg::CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) return nullptr;
    // Frame threading would hold pictures back until more packets came in; only one picture is
    // wanted here.
    ctx->thread_count = 1;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return nullptr;
    mpeg::PacketPtr packet = mpeg::make_packet();
    mpeg::FramePtr frame = mpeg::make_frame();
    if (!packet || !frame) return nullptr;
    bool flushed = false;
    for (int n = 0; n < kMaxPacketsForPicture; ++n) {
        // Asked before each read, so that the round after the flush collects the picture the
        // decoder was still holding.
        if (avcodec_receive_frame(ctx.get(), frame.get()) == 0) return frame;
        if (flushed) return nullptr;
        // A read error counts as the end too: whatever was decoded up to there can still come out.
        const int rc = demuxer.read(packet.get());
        if (rc < 0) {
            // A still is one picture: the decoder gives it up only at the end of the stream.
            avcodec_send_packet(ctx.get(), nullptr);
            flushed = true;
            continue;
        }
        if (packet->stream_index == index) avcodec_send_packet(ctx.get(), packet.get());
        // The same packet is filled again next round, so its data is released whether or not it
        // was video.
        av_packet_unref(packet.get());
    }
    return nullptr;
}

// `t.pixels` must already hold width * height entries, since the scaler writes straight into it.
bool scale_into(const AVFrame* frame, Thumbnail& t) {
    mpeg::SwsPtr sws(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), t.width,
                                    t.height, AV_PIX_FMT_0RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws) return false;
    // With the matrix the still was made with, as the player shows it.
    const bool bt709 = mpeg::matrix_of(frame) == mpeg::YuvMatrix::bt709;
    // The source range follows the frame, the RGB output is full range; 0 and 1 << 16 (1.0 in
    // 16.16 fixed point) leave brightness, contrast and saturation alone.
    sws_setColorspaceDetails(sws.get(), sws_getCoefficients(bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601),
                             frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             0, 1 << 16, 1 << 16);
    std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(t.pixels.data()), nullptr, nullptr, nullptr};
    int stride[4] = {t.width * 4, 0, 0, 0};
    return sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, stride) > 0;
}

}  // namespace

std::optional<double> item_seconds(const std::string& path, std::int32_t start_sector) {
    DiscFileInfo file;
    if (find_disc_file(path, file) != CdStatus::ok || file.directory || file.sector_count == 0) return std::nullopt;
    const std::uint32_t skip = sectors_before(file, start_sector);
    // Takes playing time as spread evenly over the sectors: 1000 sectors with 250 skipped give
    // 0.75, so an 80 s stream counts as 60 s. The test for zero sectors above keeps this division
    // valid.
    const double share = static_cast<double>(file.sector_count - skip) / file.sector_count;
    // CD audio needs no demuxer, as its length follows from the sectors: 750 left are 10 s.
    if (file.cdda) return (file.sector_count - skip) / kSectorsPerSecond;
    if (auto demuxer = open_item(file, path); demuxer && demuxer->duration_ms() > 0)
        return demuxer->duration_ms() / 1000.0 * share;
    return std::nullopt;
}

Thumbnail make_thumbnail(const Still& still, int width) {
    Thumbnail t;
    t.width = std::max(width, 16);
    t.height = t.width * 3 / 4;
    mpeg::FramePtr picture;
    DiscFileInfo file;
    std::unique_ptr<mpeg::Demuxer> demuxer;
    if (!still.path.empty() && find_disc_file(still.path, file) == CdStatus::ok && !file.directory && !file.cdda)
        demuxer = open_item(file, still.path);
    if (demuxer && demuxer->video_index() >= 0) {
        const std::uint32_t skip = sectors_before(file, still.start_sector);
        // The offset counts payload bytes, not raw sector bytes, and is widened to 64 bits before
        // multiplying. When the seek fails there is no picture, rather than one from the wrong
        // place.
        if (skip == 0 || demuxer->seek_byte(std::int64_t{skip} * mpeg::kPayloadBytes)) picture = first_picture(*demuxer);
    }
    if (picture && picture->width > 0 && picture->height > 0) {
        const mpeg::StreamInfo& info = demuxer->info();
        // Stored pixels need not be square: 720x576 shown 768 wide gives a 160 wide thumbnail 120
        // rows, where the stored width would give 128.
        const int shown = info.display_width > 0 ? info.display_width : picture->width;
        t.height = std::max(8, t.width * picture->height / shown);
    }
    // Only now is the height final. The grey stays as the background when no picture was decoded.
    t.pixels.assign(static_cast<std::size_t>(t.width) * t.height, 0x202020);
    if (picture) t.decoded = scale_into(picture.get(), t);
    Framebuffer fb;
    fb.width = t.width;
    fb.height = t.height;
    fb.pixels = std::move(t.pixels);
    // Drawn after scaling, which would overwrite the boxes, and also on the plain grey. The pixels
    // are moved into the framebuffer and back, so `t.pixels` must not be used in between.
    draw_overlay_boxes(fb, still.areas);
    t.pixels = std::move(fb.pixels);
    return t;
}

}  // namespace plat::pbcmap
