// Sectors held in memory: the fixtures of the unit tests and the fuzz targets.
#include <cstring>

#include "platform/cdrom.h"

namespace plat {
namespace {

class MemorySource final : public DriveSource {
public:
    // The unit depends on whether the disc holds raw or 2048-byte sectors, and a partial sector at
    // the end is not counted.
    explicit MemorySource(MemoryDisc disc) : disc_(std::move(disc)) {
        const std::size_t unit = disc_.raw ? kRawSectorBytes : kForm1DataBytes;
        sector_count_ = static_cast<std::int32_t>(disc_.sectors.size() / unit);
        // A disc given without tracks becomes one data track over all its sectors. The list is
        // therefore never empty, which track_range relies on when it takes front and back.
        if (disc_.tracks.empty()) disc_.tracks.push_back({1, kControlData, 0, sector_count_});
    }

    std::string name() const override { return disc_.name; }

    CdStatus track_range(TrackRange& out) override {
        out.first = disc_.tracks.front().number;
        out.last = disc_.tracks.back().number;
        return CdStatus::ok;
    }

    CdStatus track_info(int track, TrackInfo& out) override {
        for (const TrackInfo& t : disc_.tracks)
            if (t.number == track) {
                out = t;
                return CdStatus::ok;
            }
        return CdStatus::bad_track;
    }

    std::int32_t end_lsn() override { return sector_count_; }
    bool has_raw_sectors() const override { return disc_.raw; }

    CdStatus read_raw_sector(std::int32_t lsn, std::span<std::uint8_t, kRawSectorBytes> out) override {
        if (!disc_.raw) return CdStatus::no_raw_sectors;
        if (lsn < 0 || lsn >= sector_count_) return CdStatus::out_of_range;
        // The cast comes before the multiplication, because a byte offset can outgrow 32 signed
        // bits: sector 1,000,000 of a raw disc starts at byte 2,352,000,000.
        std::memcpy(out.data(), disc_.sectors.data() + static_cast<std::size_t>(lsn) * kRawSectorBytes,
                    kRawSectorBytes);
        return CdStatus::ok;
    }

    CdStatus read_data_sector(std::int32_t lsn, std::span<std::uint8_t, kForm1DataBytes> out) override {
        // Raw discs go through the base class; the copy below is right only when sectors are
        // stored as 2048 bytes each.
        if (disc_.raw) return DriveSource::read_data_sector(lsn, out);
        if (lsn < 0 || lsn >= sector_count_) return CdStatus::out_of_range;
        std::memcpy(out.data(), disc_.sectors.data() + static_cast<std::size_t>(lsn) * kForm1DataBytes,
                    kForm1DataBytes);
        return CdStatus::ok;
    }

private:
    MemoryDisc disc_;
    std::int32_t sector_count_ = 0;
};

}  // namespace

// The disc is moved along, so its sector buffer is not copied on the way in.
std::unique_ptr<DriveSource> make_memory_source(MemoryDisc disc) {
    return std::make_unique<MemorySource>(std::move(disc));
}

}  // namespace plat
