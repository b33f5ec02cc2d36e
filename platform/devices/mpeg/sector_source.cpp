/*
 * Serves raw sectors through one interface, whether they lie on a disc or in a plain RIFF/CDXA
 * file. Both sources count sectors from 0 at the start of the stream, check the range before they
 * touch the medium, and reduce the outcome to ok, out of range or failed. open_cdxa_file() checks
 * the header and works out the sector count once; the file source uses that count for its range
 * check and owns the open file from then on.
 */
#include "platform/devices/mpeg/sector_source.h"

#include <cstdio>
#include <cstring>
#include <span>

namespace plat::mpeg {

namespace {

class DiscSectorSource final : public SectorSource {
public:
    explicit DiscSectorSource(const DiscFileInfo& file) : file_(file) {}
    std::uint32_t sector_count() const override { return file_.sector_count; }
    std::int32_t first_lsn() const override { return file_.first_lsn; }
    SectorRead read(std::uint32_t first, std::uint32_t count, std::uint8_t* out) override {
        // Written as a subtraction so that a huge count cannot wrap round: with 100 sectors, first
        // 90 and count 11, 11 > 10 is refused. The first test keeps the subtraction from going
        // below zero.
        if (first >= file_.sector_count || count > file_.sector_count - first)
            return SectorRead::out_of_range;
        CdStatus status = read_disc_file_raw(
            file_, first, count, std::span<std::uint8_t>(out, std::size_t{count} * kRawSectorBytes));
        if (status == CdStatus::ok) return SectorRead::ok;
        return status == CdStatus::out_of_range ? SectorRead::out_of_range : SectorRead::failed;
    }

private:
    DiscFileInfo file_;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

constexpr std::size_t kCdxaHeaderBytes = 44;

class CdxaFileSource final : public SectorSource {
public:
    CdxaFileSource(std::unique_ptr<std::FILE, FileCloser> file, std::uint32_t count)
        : file_(std::move(file)), count_(count) {}
    std::uint32_t sector_count() const override { return count_; }
    std::int32_t first_lsn() const override { return 0; }
    SectorRead read(std::uint32_t first, std::uint32_t count, std::uint8_t* out) override {
        if (first >= count_ || count > count_ - first) return SectorRead::out_of_range;
        // Sector 2 starts at 44 + 2 x 2352 = 4748.
        long offset = static_cast<long>(kCdxaHeaderBytes + std::size_t{first} * kRawSectorBytes);
        if (std::fseek(file_.get(), offset, SEEK_SET) != 0) return SectorRead::failed;
        std::size_t want = std::size_t{count} * kRawSectorBytes;
        // A file cut short after it was opened reads as a failure, not as silence.
        return std::fread(out, 1, want, file_.get()) == want ? SectorRead::ok : SectorRead::failed;
    }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint32_t count_;
};

}  // namespace

std::unique_ptr<SectorSource> make_disc_sector_source(const DiscFileInfo& file) {
    return std::make_unique<DiscSectorSource>(file);
}

bool is_cdxa_header(const std::uint8_t* bytes, std::size_t size) {
    return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "CDXA", 4) == 0;
}

std::unique_ptr<SectorSource> open_cdxa_file(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return nullptr;
    std::uint8_t header[kCdxaHeaderBytes];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return nullptr;
    if (!is_cdxa_header(header, sizeof header)) return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    long size = std::ftell(file.get());
    // The file must hold at least one whole sector, 2396 bytes with the header. An ftell()
    // failure, -1, is refused here too.
    if (size < static_cast<long>(kCdxaHeaderBytes + kRawSectorBytes)) return nullptr;
    // The division drops an incomplete last sector: 5000 bytes give (5000 - 44) / 2352 = 2
    // sectors.
    auto count = static_cast<std::uint32_t>((static_cast<std::size_t>(size) - kCdxaHeaderBytes) /
                                            kRawSectorBytes);
    return std::make_unique<CdxaFileSource>(std::move(file), count);
}

}  // namespace plat::mpeg
