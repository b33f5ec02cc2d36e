// A CloneCD table into the image mounter, beside an .img of 40 sectors: sections, entries,
// points and addresses of any kind must be refused in one line or read inside the .img.
#include "../disc_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 300000) return 0;
    static const bool img = [] {
        const std::string sectors(40 * 2352, '\0');
        fuzzimage::WriteFile(fuzzimage::Directory() + "/image.img", sectors.data(), sectors.size());
        return true;
    }();
    (void)img;
    const std::string path = fuzzimage::Directory() + "/image.ccd";
    fuzzimage::WriteFile(path, data, size);
    fuzzimage::MountAndWalk(path);
    return 0;
}
