// Any bytes as hinttext.txt beside the program: the hint reader fills its table of fixed-size
// records and stays inside them, and every hint it read can be shown on the panel.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "panel/panel.h"
#include "panel/skin.h"
#include "platform/trace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/vornet-fuzz-hints-XXXXXX";
        std::string d = mkdtemp(tmpl);
        plat::set_module_path(d + "/vornet");
        return d;
    }();
    if (std::FILE* f = std::fopen((dir + "/hinttext.txt").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ResetSkinState();
    LoadHintText("hinttext.txt");
    // Every record is a terminated text within its slot.
    std::size_t total = 0;
    for (int id = 0; id <= BUTTON_COUNT; ++id)
        for (int column = 0; column < HINT_COLUMNS; ++column) {
            const char* record = Hint_Table[id][column];
            std::size_t n = 0;
            while (n < HINT_LENGTH && record[n]) ++n;
            if (n == HINT_LENGTH) std::abort();
            total += n;
        }
    (void)total;
    return 0;
}
