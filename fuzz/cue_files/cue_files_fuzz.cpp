// A cue sheet of any number of files into the image mounter, beside data files of 2352- and
// 2336-byte and 2048-byte sectors: pregaps, gaps, indexes across files, names twice.
#include "../disc_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 300000) return 0;
    const std::string path = fuzzimage::Directory() + "/sheet.cue";
    fuzzimage::WriteFile(path, data, size);
    fuzzimage::MountAndWalk(path);
    return 0;
}
