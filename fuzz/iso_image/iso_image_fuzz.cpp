// An .iso image of 2048-byte sectors, through the ISO 9660 library and the drive layer.
#include "../disc_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2000000) return 0;
    const std::string path = fuzzimage::Directory() + "/image.iso";
    fuzzimage::WriteFile(path, data, size);
    fuzzimage::MountAndWalk(path);
    return 0;
}
