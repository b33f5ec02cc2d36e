// A whole Nero image (sectors, chunks, footer) into the image mounter: chunk sizes and offsets
// that point anywhere must be refused in one line, never read outside the file.
#include "../disc_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2000000) return 0;
    const std::string path = fuzzimage::Directory() + "/image.nrg";
    fuzzimage::WriteFile(path, data, size);
    fuzzimage::MountAndWalk(path);
    return 0;
}
