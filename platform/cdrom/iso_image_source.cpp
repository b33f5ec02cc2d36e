// A plain .iso image: 2048 bytes of user data per sector, read through libiso9660. It has no
// raw sectors, so the Video CD sector test is skipped for it and Form 2 files cannot be read.
#include <cdio/iso9660.h>

#include <sys/stat.h>

#include "platform/cdrom/sources.h"
#include "platform/i18n.h"

namespace plat {
namespace {

// Presents an .iso file as a disc with a single data track that starts at sector 0.
// open_iso_image_source checks the file's size before libiso9660 opens it, and that size also
// gives the sector count that bounds each read. The source owns the library handle through a
// unique_ptr, whose deleter closes it.
struct IsoCloser {
    void operator()(iso9660_t* p) const {
        if (p != nullptr) iso9660_close(p);
    }
};

class IsoImageSource final : public DriveSource {
public:
    // Takes ownership of iso.
    IsoImageSource(std::string path, iso9660_t* iso, std::int32_t sectors)
        : path_(std::move(path)), iso_(iso), sectors_(sectors) {}

    std::string name() const override { return path_; }

    CdStatus track_range(TrackRange& out) override {
        out = {1, 1};
        return CdStatus::ok;
    }

    CdStatus track_info(int track, TrackInfo& out) override {
        if (track != 1) return CdStatus::bad_track;
        out = {1, kControlData, 0, sectors_};
        return CdStatus::ok;
    }

    std::int32_t end_lsn() override { return sectors_; }
    bool has_raw_sectors() const override { return false; }

    CdStatus read_raw_sector(std::int32_t, std::span<std::uint8_t, kRawSectorBytes>) override {
        return CdStatus::no_raw_sectors;
    }

    CdStatus read_data_sector(std::int32_t lsn, std::span<std::uint8_t, kForm1DataBytes> out) override {
        if (lsn < 0 || lsn >= sectors_) return CdStatus::out_of_range;
        const long got = iso9660_iso_seek_read(iso_.get(), out.data(), lsn, 1);
        // The library returns a byte count, so a short read counts as an error just as a negative
        // result does.
        return got == static_cast<long>(kForm1DataBytes) ? CdStatus::ok : CdStatus::read_error;
    }

    CdStatus read_audio_sectors(std::int32_t, std::uint32_t, std::span<std::uint8_t>) override {
        return CdStatus::no_raw_sectors;
    }

private:
    std::string path_;
    std::unique_ptr<iso9660_t, IsoCloser> iso_;
    std::int32_t sectors_;
};

}  // namespace

std::unique_ptr<DriveSource> open_iso_image_source(const std::string& path, std::string& error) {
    install_libcdio_log();
    // Drops a message left by earlier work on this thread.
    take_libcdio_message();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = _("not a readable file");
        return nullptr;
    }
    // A partial sector at the end of the file is not counted.
    const std::int64_t sectors = static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(kForm1DataBytes);
    // The volume descriptors start at sector 16, so at least 17 sectors, 34816 bytes, are needed
    // to hold one.
    if (sectors < 17) {
        error = _("too short for an ISO 9660 image");
        return nullptr;
    }
    // Keeps the cast to a 32-bit sector count below from changing the value.
    if (sectors > 0x7FFFFFFF) {
        error = _("too large for a CD image");
        return nullptr;
    }
    iso9660_t* iso = iso9660_open(path.c_str());
    if (iso == nullptr) {
        error = _("not an ISO 9660 image");
        take_libcdio_message();
        return nullptr;
    }
    return std::make_unique<IsoImageSource>(path, iso, static_cast<std::int32_t>(sectors));
}

}  // namespace plat
