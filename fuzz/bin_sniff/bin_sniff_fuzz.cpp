// A .bin with no sheet beside it: its layout is read from its sectors and its ISO 9660 tree.
#include "../disc_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2000000) return 0;
    const std::string path = fuzzimage::Directory() + "/image.bin";
    fuzzimage::WriteFile(path, data, size);
    fuzzimage::MountAndWalk(path);
    return 0;
}
