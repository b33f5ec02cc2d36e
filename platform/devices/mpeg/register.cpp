// The player's own MPEG driver files. The key "DODEdevav" names the file with the argument
// "CDI/VCD": that device plays the whole Video CD in the drives; the other one loads files.
#include <cctype>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/devices/devices.h"
#include "platform/devices/mpeg/mpeg_device.h"
#include "platform/text.h"

namespace plat {

namespace {

bool contains_nocase(const std::string& text, const std::string& word) {
    return lower(text).find(lower(word)) != std::string::npos;
}

std::unique_ptr<MciDevice> make_mpeg_device(const MciOpenRequest& request, win::MCIERROR& error) {
    error = 0;
    const bool whole_disc = contains_nocase(request.driver_args, "CDI/VCD") ||
                            contains_nocase(request.type.substr(0, 8), "cdivideo");
    return std::make_unique<mpeg::MpegDevice>(request, whole_disc);
}

}  // namespace

void register_mpeg_driver() {
    // Damaged streams make the decoders talk on every frame; the player reports what matters
    // through its notifications. VORNET_FFMPEG_LOG=1 lets FFmpeg speak for debugging.
    const char* log = std::getenv("VORNET_FFMPEG_LOG");
    av_log_set_level(log && *log == '1' ? AV_LOG_INFO : AV_LOG_QUIET);
    register_mci_driver_file("TAVEN32.DRV", make_mpeg_device);
    register_mci_driver_file("TAVEN.DRV", make_mpeg_device);
}

}  // namespace plat
