// The MPEG driver opened as the player opens it (its key in system.ini, its file in place), a
// medium loaded, then fuzzed command strings for the alias mcidrv. The input: two bytes giving
// the length of the medium, the medium (an MPEG file, written where the driver loads it), then
// one command a line, verb first ("play from 500 notify", "set time format frames", "where
// source", "setaudio volume to 2000", ...). Sound goes to the headless backend's ideal output.
// Commands that write files (save) or open other files (open, load) are left out, and so is
// "wait", which would hold a play on a clock that does not move.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "platform/win.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

bool allowed(const std::string& line) {
    for (const char* verb : {"open", "load", "save", "capture"})
        if (line.rfind(verb, 0) == 0) return false;
    return line.find("wait") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        av_log_set_level(AV_LOG_QUIET);
        char tmpl[] = "/tmp/vornet-fuzz-device-XXXXXX";
        std::string d = mkdtemp(tmpl);
        setenv("VORNET_WINDIR", d.c_str(), 1);
        plat::headless::install();
        if (std::FILE* f = std::fopen((d + "/TAVEN32.DRV").c_str(), "wb")) std::fclose(f);
        return d;
    }();
    if (size < 2 || size > 300000) return 0;
    const std::size_t media = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8) | 0u);
    const std::string clip = dir + "/clip.mpg";
    if (std::FILE* f = std::fopen(clip.c_str(), "wb")) {
        std::fwrite(data + 2, 1, media, f);
        std::fclose(f);
    }
    plat::headless::install();  // a fresh platform, and the backend's records of boxes cleared
    win::WritePrivateProfileString("MCI", "DUZIRadade", (dir + "/TAVEN32.DRV").c_str(), "system.ini");
    char reply[128];
    if (win::mciSendString("open DUZIRadade alias mcidrv ", reply, sizeof reply, 0) != 0) return 0;
    win::mciSendString(("load mcidrv " + clip + " ").c_str(), reply, sizeof reply, 0);
    std::string line;
    for (std::size_t i = 2 + media; i <= size; ++i) {
        if (i < size && data[i] != '\n') {
            line += static_cast<char>(data[i]);
            continue;
        }
        if (allowed(line)) {
            const std::size_t blank = line.find(' ');
            const std::string command =
                line.substr(0, blank) + " mcidrv" + (blank == std::string::npos ? "" : line.substr(blank));
            win::mciSendString(command.c_str(), reply, sizeof reply, 0);
            plat::headless::advance_clock(40);
            plat::run_pending();
        }
        line.clear();
    }
    win::mciSendString("close mcidrv ", reply, sizeof reply, 0);
    plat::run_pending();
    return 0;
}
