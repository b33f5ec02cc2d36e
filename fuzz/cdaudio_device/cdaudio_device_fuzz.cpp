// The CD audio device over a disc of fuzzed shape, driven by fuzzed command strings: the first
// byte gives the number of audio tracks behind the data track, every following line is one
// command for the alias cdda ("play from 2:00:01:00 to 3 notify", "status position", ...).
// Positions, time formats and track numbers stay in range; plays are started, stopped and
// superseded on the headless sound output.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/backends/headless/headless.h"
#include "platform/cdrom.h"
#include "platform/core/messages.h"
#include "platform/win.h"
#include "tests/disc/memory_disc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (plat::headless::install(), true);
    (void)ready;
    if (size < 1 || size > 8192) return 0;
    plat::headless::install();  // a fresh platform, and the backend's records of boxes cleared
    plat::unmount_all();
    disctest::DiscLayout layout = disctest::VideoCD(std::vector<std::uint8_t>{0x1F});
    layout.audio_tracks = data[0] % 16;
    if (disctest::Mount(layout, 3) != 3) return 0;

    char reply[64];
    win::mciSendString("open cdaudio alias cdda ", reply, sizeof reply, 0);
    std::string line;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i < size && data[i] != '\n') {
            line += static_cast<char>(data[i]);
            continue;
        }
        // The verb first, the alias second, as the player writes its commands. "wait" would hold
        // the fuzzer for a play on a clock that does not move.
        const std::size_t blank = line.find(' ');
        std::string command = line.substr(0, blank) + " cdda" + (blank == std::string::npos ? "" : line.substr(blank));
        if (command.find("wait") == std::string::npos && line.rfind("open", 0) != 0) {
            win::mciSendString(command.c_str(), reply, sizeof reply, 0);
            plat::headless::advance_clock(40);
            plat::run_pending();
        }
        line.clear();
    }
    win::mciSendString("close cdda ", reply, sizeof reply, 0);
    plat::run_pending();
    plat::unmount_all();
    return 0;
}
