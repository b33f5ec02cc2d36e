// Any bytes as an MCI command string: the tokenizer and the layer's routing stay inside their
// buffers, whatever the quotes and blanks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/headless/headless.h"
#include "platform/core/mci_tokens.h"
#include "platform/win.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (plat::headless::install(), true);
    (void)ready;
    std::string command(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> tokens;
    plat::mci_tokenize(command, tokens);
    char reply[16];
    // Only commands that cannot open a driver: the layer's parsing and routing are the target.
    if (command.rfind("open", 0) != 0) win::mciSendString(command.c_str(), reply, sizeof reply, 0);
    return 0;
}
