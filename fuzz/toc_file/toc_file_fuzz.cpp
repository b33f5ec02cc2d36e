// A cdrdao toc file into the image mounter, beside data files of every sector form: DATAFILE, FILE
// with starts and lengths, ZERO, SILENCE, PREGAP, START, INDEX, CD_TEXT blocks.
#include "../disc_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 2000000) return 0;
    const std::string path = fuzzimage::Directory() + "/image.toc";
    fuzzimage::WriteFile(path, data, size);
    fuzzimage::MountAndWalk(path);
    return 0;
}
