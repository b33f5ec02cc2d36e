// An Alcohol descriptor into the image mounter, beside an .mdf of 40 sectors of 2448 bytes:
// offsets, counts, sector sizes and names that point anywhere must be refused in one line,
// never followed outside the descriptor or the .mdf.
#include "../disc_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 300000) return 0;
    static const bool mdf = [] {
        const std::string sectors(40 * 2448, '\0');
        fuzzimage::WriteFile(fuzzimage::Directory() + "/image.mdf", sectors.data(), sectors.size());
        return true;
    }();
    (void)mdf;
    const std::string path = fuzzimage::Directory() + "/image.mds";
    fuzzimage::WriteFile(path, data, size);
    fuzzimage::MountAndWalk(path);
    return 0;
}
