/*
 * Turns a picture in memory into a PNG file on disk, and works out which folder such files belong
 * in. save_snapshot() checks the buffer, has encode_png() build the whole file in memory, then
 * picks a name, writes a temporary file and renames it. A failure comes back as an empty vector or
 * string. pictures_directory() stands apart from both: it gives a path that a caller can pass as
 * the directory.
 */
#include "platform/devices/mpeg/snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/devices/mpeg/av_ptr.h"

namespace plat::mpeg {

std::vector<std::uint8_t> encode_png(const std::uint32_t* pixels, int width, int height) {
    std::vector<std::uint8_t> out;
    if (!pixels || width <= 0 || height <= 0) return out;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec) return out;
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    FramePtr frame = make_frame();
    PacketPtr packet = make_packet();
    if (!ctx || !frame || !packet) return out;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_RGB24;
    // libavcodec wants a valid time base before an encoder is opened; for a single picture its
    // value does not matter.
    ctx->time_base = AVRational{1, 25};
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return out;
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return out;
    for (int y = 0; y < height; ++y) {
        // Rows in the frame may be padded, so each one is found by linesize and not by 3 x width.
        // The source rows are packed without gaps.
        std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // The source pixel is 0xXXRRGGBB: 0x00FF8000 becomes the bytes FF, 80, 00. The top
            // byte is ignored.
            row[3 * x] = static_cast<std::uint8_t>(src[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(src[x]);
        }
    }
    // The null frame after the picture tells the encoder that no more will come, so the loop below
    // receives all it still holds and then stops.
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || avcodec_send_frame(ctx.get(), nullptr) < 0) return out;
    while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return out;
}

std::string pictures_directory() {
    const char* env = std::getenv("XDG_PICTURES_DIR");
    if (env && *env) return env;
    const char* home = std::getenv("HOME");
    // With no HOME the paths below start at /tmp, so the result is still an absolute path.
    const std::string home_dir = home && *home ? home : "/tmp";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string config_dir = config && *config ? config : home_dir + "/.config";
    std::ifstream dirs(config_dir + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_PICTURES_DIR=";
        // The key must stand at the very start of the line, which also passes over lines commented
        // out with "#".
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // The file is not read by a shell, so $HOME is replaced here: "$HOME/Bilder" with a home
        // of /home/u gives /home/u/Bilder.
        if (value.compare(0, 5, "$HOME") == 0) value = home_dir + value.substr(5);
        // An empty or relative value is passed over, and the search goes on to later lines before
        // it falls back to Pictures.
        if (!value.empty() && value.front() == '/') return value;
    }
    return home_dir + "/Pictures";
}

std::string save_snapshot(const std::vector<std::uint32_t>& pixels, int width, int height,
                          const std::string& directory, std::time_t when) {
    // encode_png() gets a bare pointer and cannot check the length itself. A 640 x 480 picture
    // needs at least 307200 pixels here.
    if (pixels.size() < static_cast<std::size_t>(width) * height) return {};
    std::vector<std::uint8_t> png = encode_png(pixels.data(), width, height);
    if (png.empty()) return {};
    std::error_code ec;
    // The error is not looked at: if the folder is still missing, opening the temporary file below
    // fails and ends the save.
    std::filesystem::create_directories(directory, ec);
    std::tm tm{};
    localtime_r(&when, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "Vornet %Y-%m-%d %H-%M-%S", &tm);
    std::filesystem::path path;
    for (int n = 1; n < 1000; ++n) {
        std::string name = stamp;
        // The first try has no number, so the second picture within one second ends in " (2)".
        if (n > 1) name += " (" + std::to_string(n) + ")";
        path = std::filesystem::path(directory) / (name + ".png");
        if (!std::filesystem::exists(path, ec)) break;
    }
    // Written beside and renamed, so a full disc never leaves half a picture.
    const std::filesystem::path temp = path.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return {};
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!out.good()) {
            out.close();
            std::filesystem::remove(temp, ec);
            return {};
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return {};
    }
    return path.string();
}

}  // namespace plat::mpeg
