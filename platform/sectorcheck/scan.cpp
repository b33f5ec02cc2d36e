// Reads the disc in runs of sectors, judges each sector on worker threads while the next run is
// read, and writes the corrected copy as it goes. A drive is read by one thread, in order, with
// a bound on the time a bad region may take.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "platform/cdrom/drive.h"
#include "platform/sectorcheck.h"
#include "platform/sectorcheck/progress.h"
#include "platform/sectorcheck/repair_copy.h"
#include "platform/i18n.h"

namespace plat::sectorcheck {
namespace {

constexpr std::uint32_t kRunSectors = 256;
// A bad region on a drive: after this many unreadable sectors in a row (each one costs the
// drive's own retries) the region is crossed in growing steps and its end found from the first
// sector beyond that reads; a run of sectors that takes longer than this is given up on, the
// rest counted unreadable unread.
constexpr int kBadRunSectors = 8;
constexpr auto kBadRunTime = std::chrono::seconds(20);

struct DiscPlan {
    std::int32_t end_lsn = 0;
    std::vector<TrackInfo> tracks;
    std::vector<std::uint8_t> modes;  // the mode byte of each track's first sector
    bool device = false;
    bool raw = true;
    bool concurrent = false;  // the source takes reads from several threads at once
};

bool is_audio(const DiscPlan& plan, std::int32_t lsn) {
    const TrackInfo* t = nullptr;
    for (const TrackInfo& info : plan.tracks)
        if (info.start_lsn <= lsn) t = &info;
    return t != nullptr && !(t->control & kControlData);
}

CdStatus make_plan(Drive& d, DiscPlan& plan) {
    std::lock_guard lock(d.mutex);
    CdStatus st = d.ready();
    if (st != CdStatus::ok) return st;
    plan.end_lsn = d.source->end_lsn();
    plan.device = d.source->is_device();
    plan.raw = d.source->has_raw_sectors();
    plan.concurrent = d.source->reads_concurrently();
    TrackRange range;
    st = d.source->track_range(range);
    if (st != CdStatus::ok) return st;
    for (int n = range.first; n <= range.last; ++n) {
        TrackInfo t;
        if (d.source->track_info(n, t) != CdStatus::ok) continue;
        std::uint8_t raw[kRawSectorBytes] = {};
        if (plan.raw && (t.control & kControlData))
            d.source->read_raw_sector(t.start_lsn, std::span<std::uint8_t, kRawSectorBytes>(raw));
        plan.tracks.push_back(t);
        plan.modes.push_back(raw[15]);
    }
    return plan.end_lsn > 0 ? CdStatus::ok : CdStatus::no_disc;
}

// One reader of runs. Each keeps its own buffer; the drive serialises the reads.
class Worker {
public:
    Worker(Drive& d, const DiscPlan& plan, RepairCopy* copy) : d_(d), plan_(plan), copy_(copy) {
        buffer_.resize(kRunSectors * kRawSectorBytes);
    }

    void run(std::int32_t first, std::uint32_t count) {
        std::vector<bool> readable(count, true), codes(count, true);
        read_run(first, count, readable, codes);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::int32_t lsn = first + static_cast<std::int32_t>(i);
            std::span<std::uint8_t, kRawSectorBytes> raw(buffer_.data() + i * kRawSectorBytes, kRawSectorBytes);
            if (!readable[i]) {
                damaged.push_back({lsn, kUnreadable, SectorKind::unknown, 0, false});
                std::memset(raw.data(), 0, kRawSectorBytes);
                continue;
            }
            if (!plan_.raw || is_audio(plan_, lsn)) continue;
            const SectorVerdict v = check_data_sector(raw, lsn, codes[i]);
            if (v.ok()) continue;
            damaged.push_back({lsn, v.faults, v.kind, v.submode, v.correctable});
            if (copy_ && v.correctable) repair_sector(raw, lsn);
        }
        if (copy_ && plan_.raw) copy_->write(first, std::span<const std::uint8_t>(buffer_.data(), count * kRawSectorBytes));
    }

    std::vector<DamagedSector> damaged;

private:
    void read_run(std::int32_t first, std::uint32_t count, std::vector<bool>& readable, std::vector<bool>& codes) {
        // The source stays in the drive while the check runs (nothing else uses the drive).
        std::unique_lock lock(d_.mutex, std::defer_lock);
        if (!plan_.concurrent) lock.lock();
        for (std::uint32_t i = 0; i < count; ++i) codes[i] = d_.source->keeps_sector_codes(first + static_cast<std::int32_t>(i));
        if (!plan_.raw) {
            // Only user data to be had: readability is all there is to judge.
            for (std::uint32_t i = 0; i < count; ++i)
                readable[i] = d_.source->read_data_sector(first + static_cast<std::int32_t>(i),
                                                          std::span<std::uint8_t, kForm1DataBytes>(
                                                              buffer_.data() + i * kRawSectorBytes, kForm1DataBytes)) ==
                              CdStatus::ok;
            return;
        }
        if (d_.source->read_raw_sectors(first, count, buffer_) == CdStatus::ok) return;
        // Sector by sector, to find the ones that fail.
        auto read_one = [&](std::uint32_t i) {
            return d_.source->read_raw_sector(first + static_cast<std::int32_t>(i),
                                              std::span<std::uint8_t, kRawSectorBytes>(
                                                  buffer_.data() + i * kRawSectorBytes, kRawSectorBytes)) == CdStatus::ok;
        };
        const auto started = std::chrono::steady_clock::now();
        int failures_in_row = 0;
        std::uint32_t i = 0;
        while (i < count) {
            if (std::chrono::steady_clock::now() - started > kBadRunTime) {
                for (; i < count; ++i) readable[i] = false;  // given up on: counted unreadable unread
                return;
            }
            if (failures_in_row < kBadRunSectors) {
                readable[i] = read_one(i);
                failures_in_row = readable[i] ? 0 : failures_in_row + 1;
                ++i;
                continue;
            }
            // A bad region: look ahead in growing steps for a sector that reads, then back from
            // it to where the region ends.
            std::uint32_t probe = i, step = 1;
            while (probe < count && !read_one(probe)) {
                readable[probe] = false;
                probe = i + step;
                step *= 2;
            }
            if (probe >= count) {
                for (; i < count; ++i) readable[i] = false;
                return;
            }
            std::uint32_t back = probe;
            while (back > i && read_one(back - 1)) --back;
            for (std::uint32_t k = i; k < back; ++k) readable[k] = false;
            // Sectors back..probe have just been read whole; the loop goes on after the probe.
            for (std::uint32_t k = back; k <= probe; ++k) readable[k] = true;
            failures_in_row = 0;
            i = probe + 1;
        }
    }

    Drive& d_;
    const DiscPlan& plan_;
    RepairCopy* copy_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

CdStatus scan_disc(int drive, const ScanOptions& options, ScanResult& result, std::string& error) {
    result = ScanResult{};
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<Drive> d = drive >= 0 && drive < kDriveCount ? get_drive(drive) : nullptr;
    if (!d) {
        error = _("no such drive");
        return CdStatus::not_mounted;
    }
    DiscPlan plan;
    const CdStatus st = make_plan(*d, plan);
    if (st != CdStatus::ok) {
        error = st == CdStatus::no_disc ? "no disc in the drive" : "the table of contents cannot be read";
        return st;
    }
    result.device = plan.device;
    result.codes_kept = plan.raw;

    RepairCopy copy;
    const bool repairing = !options.repair_path.empty();
    if (repairing) {
        if (!plan.raw) {
            error = _("an image of 2048-byte sectors holds no error codes to correct by");
            return CdStatus::no_raw_sectors;
        }
        if (!copy.open(options.repair_path, error)) return CdStatus::bad_argument;
    }

    unsigned threads = options.threads ? options.threads : std::min(16u, std::max(1u, std::thread::hardware_concurrency()));
    if (plan.device) threads = 1;
    std::atomic<std::int64_t> next{0}, done{0};
    std::vector<std::unique_ptr<Worker>> workers;
    for (unsigned i = 0; i < threads; ++i) workers.push_back(std::make_unique<Worker>(*d, plan, repairing ? &copy : nullptr));
    auto work = [&](Worker& w) {
        for (;;) {
            const std::int64_t first = next.fetch_add(kRunSectors);
            if (first >= plan.end_lsn) return;
            const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(kRunSectors, plan.end_lsn - first));
            w.run(static_cast<std::int32_t>(first), count);
            done.fetch_add(count);
        }
    };
    {
        std::vector<std::jthread> pool;
        for (unsigned i = 1; i < threads; ++i) pool.emplace_back([&, i] { work(*workers[i]); });
        if (options.progress && ::isatty(STDERR_FILENO)) {
            // The bar is drawn from here; this thread reads too when it is the only one.
            ProgressBar bar(plan.end_lsn, plan.device);
            std::jthread last([&] { work(*workers[0]); });
            // Drawn at least once, however quick the disc.
            bar.update(done.load());
            while (done.load() < plan.end_lsn) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                bar.update(done.load());
            }
        } else {
            work(*workers[0]);
        }
    }
    for (const auto& w : workers) result.damaged.insert(result.damaged.end(), w->damaged.begin(), w->damaged.end());
    std::sort(result.damaged.begin(), result.damaged.end(),
              [](const DamagedSector& a, const DamagedSector& b) { return a.lsn < b.lsn; });
    result.sectors = plan.end_lsn;
    if (std::all_of(result.damaged.begin(), result.damaged.end(), [](const DamagedSector& s) { return s.faults == kUnreadable; }) &&
        static_cast<std::int64_t>(result.damaged.size()) == result.sectors) {
        error = _("not one sector could be read");
        return CdStatus::read_error;
    }
    if (repairing) {
        if (!copy.finish(plan.tracks, plan.modes, error)) return CdStatus::read_error;
        result.repair_bin = copy.bin_path();
        result.repair_cue = copy.cue_path();
        for (const DamagedSector& s : result.damaged) result.corrected += s.correctable ? 1 : 0;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return CdStatus::ok;
}

std::string fault_list(std::uint32_t faults) {
    std::string out;
    for (const Fault f : kAllFaults)
        if (faults & f) {
            if (!out.empty()) out += ", ";
            out += fault_name(f);
        }
    return out;
}

}  // namespace plat::sectorcheck
