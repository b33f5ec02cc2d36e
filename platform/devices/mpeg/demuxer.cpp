/*
 * Chooses the reader for a stream and returns it as a Demuxer. The source is first turned into
 * bytes, which the program stream reader tries; what it turns down goes to a module loaded on
 * first need. A Form2Stream is owned through those bytes while a plain pointer to it travels
 * alongside, so the pointer is good only as long as the bytes live.
 */
#include "platform/devices/mpeg/demuxer.h"
#include "platform/devices/mpeg/form2_stream.h"

#include <cstdio>
#include <mutex>

#include "platform/devices/mpeg/ps_demuxer.h"
#include "platform/devices/mpeg/sector_source.h"
#include "platform/module.h"
#include "platform/i18n.h"

namespace plat::mpeg {

namespace {

// FFmpeg's demuxers, opened once; null (said once on stderr) when the module is missing.
OpenFormatDemuxer format_module() {
    // The static keeps a failed load too: a null entry is remembered, so later calls neither try
    // again nor repeat the message.
    static OpenFormatDemuxer entry = [] {
        std::string error;
        void* module = open_module(kFormatModule, error);
        void* found = module ? module_entry(module, kFormatModule, kFormatEntry, error) : nullptr;
        if (!found)
            std::fprintf(stderr, "vornet: %s\n",
                         plat::formatted(_("only MPEG program streams can be read: %s"), error.c_str()).c_str());
        return reinterpret_cast<OpenFormatDemuxer>(found);
    }();
    return entry;
}

}  // namespace

std::unique_ptr<Demuxer> Demuxer::open(const StreamSource& source, OpenError& error) {
    error = OpenError::none;
    std::unique_ptr<ByteSource> bytes;
    Form2Stream* form2 = nullptr;
    bool ffmpeg_opens_file = false;
    if (source.disc_file && source.disc_file->form2) {
        auto stream = std::make_unique<Form2Stream>(make_disc_sector_source(*source.disc_file));
        // Taken before the move below, which leaves `stream` empty.
        form2 = stream.get();
        bytes = std::move(stream);
    } else if (source.disc_file) {
        bytes = open_disc_bytes(*source.disc_file);
    } else {
        bytes = open_file_bytes(source.native_path);
        if (!bytes) {
            error = OpenError::cannot_open;
            return nullptr;
        }
        std::uint8_t head[16];
        const int got = bytes->read(head, sizeof head);
        // The check on `got` keeps a read error (-1) from turning into a huge size; an empty file
        // goes on as a plain one.
        if (got > 0 && is_cdxa_header(head, static_cast<std::size_t>(got))) {
            std::unique_ptr<SectorSource> sectors = open_cdxa_file(source.native_path);
            if (!sectors) {
                error = OpenError::not_mpeg;
                return nullptr;
            }
            auto stream = std::make_unique<Form2Stream>(std::move(sectors));
            form2 = stream.get();
            bytes = std::move(stream);
        } else {
            ffmpeg_opens_file = true;
        }
        bytes->seek(0);
    }

    std::unique_ptr<Demuxer> d = open_program_stream(bytes, form2, error);
    // After a null with any other error the bytes are used again below, so the attempt must leave
    // them in `bytes`.
    if (d || error == OpenError::read_failed || error == OpenError::out_of_memory) return d;

    // Not a program stream of ours: FFmpeg's demuxers have a look.
    const OpenFormatDemuxer open_format = format_module();
    if (!open_format) {
        error = OpenError::not_mpeg;
        return nullptr;
    }
    FormatRequest request;
    request.video_cd_file = form2 != nullptr;
    if (ffmpeg_opens_file) {
        request.url = source.native_path;
    } else {
        bytes->seek(0);
        request.bytes = std::move(bytes);
        request.url = source.display_name;
    }
    // Clears what the first attempt reported, so that the caller sees only the module's result.
    error = OpenError::none;
    std::unique_ptr<Demuxer> other(open_format(&request, &error));
    if (other) other->form2_ = form2;  // the module knows the bytes only as bytes
    return other;
}

}  // namespace plat::mpeg
