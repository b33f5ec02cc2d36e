// Any bytes as the program's arguments (split at zero bytes): the option parser gives a request
// or a one-line reason, the reason written out stays one line, and the player's own command line
// (words, keywords, a file to find and open) is read with every device refusing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/launcher.h"
#include "platform/backends/headless/headless.h"
#include "platform/mci_testing.h"
#include "platform/text_safety.h"
#include "platform/win.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        char tmpl[] = "/tmp/vornet-fuzz-args-XXXXXX";
        setenv("VORNET_WINDIR", mkdtemp(tmpl), 1);
        plat::headless::install();
        return true;
    }();
    (void)ready;
    if (size > 4096) return 0;
    std::vector<std::string> args{"vornet"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    LaunchRequest request;
    std::string error;
    if (!ParseLaunchArguments(static_cast<int>(args.size()), argv.data(), request, error)) {
        for (char c : plat::printable(error))
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        return 0;
    }
    // The player's part, with no device that accepts anything and no drive.
    plat::headless::install();  // a fresh platform, and the backend's records of boxes cleared
    plat::set_mci_interceptor([](const std::string&, std::string&, win::HWND) -> win::MCIERROR {
        return win::MCIERR_DEVICE_NOT_READY;
    });
    std::string line;
    for (const std::string& w : request.words) line += w + '\x1f';
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return 0;
    CheckCommandLine(0, line.c_str());
    CheckCommandLine(0, current.c_str());  // the Windows form: words parted by blanks
    if (::chdir(cwd) != 0) std::abort();  // the player made its own directory current
    plat::set_mci_interceptor(nullptr);
    return 0;
}
