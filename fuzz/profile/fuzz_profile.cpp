// Any bytes as a profile file: reading keys, the key list and rewriting the file stay finite and
// inside their buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vornet-fuzz-profile-XXXXXX";
        std::string d = mkdtemp(tmpl);
        setenv("VORNET_WINDIR", d.c_str(), 1);
        return d;
    }();
    const std::string path = dir + "/f.ini";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    char buf[64];
    win::GetPrivateProfileString("MCI", nullptr, "123", buf, sizeof buf, "f.ini");
    win::GetPrivateProfileString("Control Pannel", "Initial Position X", "", buf, sizeof buf, "f.ini");
    win::GetPrivateProfileInt("Control Pannel", "Initial Position Y", 30000, "f.ini");
    win::WritePrivateProfileString("MCI", "DODEdevav", nullptr, "f.ini");
    win::WritePrivateProfileString("Control Pannel", "Initial Position X", "50", "f.ini");
    return 0;
}
