// The disc readers' cost: the catalogue search on a cue/bin image, and reading every list of a
// PSD of 1,000 lists.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "disc/disc.h"
#include "platform/cdrom.h"
#include "tests/disc/memory_disc.h"

namespace {

// The environment variable wins over the directory built in; if set but empty, it still counts and
// gives /demo.cue.
std::string DemoCue() {
    const char* dir = std::getenv("VORNET_FIXTURES");
    return std::string(dir ? dir : VORNET_FIXTURES_DIR) + "/demo.cue";
}

// The search on a mounted image (its directories already read once).
void BM_FindVCDDrive_Cue(benchmark::State& state) {
    // Clears what an earlier benchmark left mounted. Mounting and InitDiscAccess stay outside the
    // timed loop, so only the search is measured.
    ResetDiscState();
    plat::unmount_all();
    const plat::MountResult r = plat::mount_source(DemoCue());
    if (!r) {
        state.SkipWithError(("no demo disc: " + r.error + " (make demo_disc)").c_str());
        return;
    }
    InitDiscAccess();
    char album[17];
    for (auto _ : state) benchmark::DoNotOptimize(FindVCDDrive(0xFF, album));
    ExitDiscAccess();
    plat::unmount_all();
}
BENCHMARK(BM_FindVCDDrive_Cue)->Unit(benchmark::kMicrosecond);

// From nothing: mount the image, scan the drives, search (a user opening the disc).
void BM_MountAndFind_Cue(benchmark::State& state) {
    char album[17];
    for (auto _ : state) {
        // Resetting inside the loop makes each pass start cold; its cost and that of unmounting
        // the previous image are part of the time.
        ResetDiscState();
        plat::unmount_all();
        if (!plat::mount_source(DemoCue())) {
            state.SkipWithError("no demo disc (make demo_disc)");
            return;
        }
        InitDiscAccess();
        benchmark::DoNotOptimize(FindVCDDrive(0xFF, album));
        ExitDiscAccess();
    }
    plat::unmount_all();
}
BENCHMARK(BM_MountAndFind_Cue)->Unit(benchmark::kMicrosecond);

// 1,000 lists: selection lists of 4 selections with areas and play lists of 3 items, each
// linked to the next, placed at multiples of 8 bytes.
std::vector<std::uint8_t> ThousandLists(std::vector<std::uint16_t>& offsets) {
    // A selection list takes 60 bytes, padded to 64, and a play list 20, padded to 24, so a pair
    // fills 88 bytes or 11 offset units. The last list starts at 499 * 11 + 8 = 5497, well within
    // 16 bits.
    std::vector<std::uint8_t> psd;
    auto put = [&](std::uint16_t v) {
        // High byte first: 1000 is stored as 0x03, 0xE8.
        psd.push_back(static_cast<std::uint8_t>(v >> 8));
        psd.push_back(static_cast<std::uint8_t>(v));
    };
    for (int i = 0; i < 1000; ++i) {
        // Rounds up to a multiple of 8 so the division below is exact: 60 becomes 64, which gives
        // offset 8.
        psd.resize((psd.size() + 7) / 8 * 8, 0);
        offsets.push_back(static_cast<std::uint16_t>(psd.size() / 8));
        const std::uint16_t next = static_cast<std::uint16_t>(offsets.back() + 6);
        if (i % 2 == 0) {
            psd.insert(psd.end(), {0x18, 0, 4, 1});
            put(static_cast<std::uint16_t>(i + 1));
            put(0xFFFF), put(next), put(0), put(next), put(next);
            psd.insert(psd.end(), {10, 2});
            put(1000);
            for (int s = 0; s < 4; ++s) put(next);
            for (int a = 0; a < 8; ++a) psd.insert(psd.end(), {10, 10, 20, 20});
        } else {
            psd.insert(psd.end(), {0x10, 3});
            put(static_cast<std::uint16_t>(i + 1));
            put(0xFFFF), put(next), put(0), put(0);
            psd.insert(psd.end(), {1, 0});
            put(2), put(100), put(1000);
        }
    }
    return psd;
}

void BM_ReadEveryList_1000(benchmark::State& state) {
    ResetDiscState();
    plat::unmount_all();
    std::vector<std::uint16_t> offsets;
    std::vector<std::uint8_t> psd = ThousandLists(offsets);
    // The information is given the real size of the PSD, and the disc goes on drive 3, the one
    // searched below.
    disctest::Mount(disctest::VideoCD(psd, disctest::Info(2, static_cast<std::uint32_t>(psd.size()), 8)), 3);
    InitDiscAccess();
    char album[17];
    if (!FindVCDDrive(3, album)) {
        state.SkipWithError("the disc was not accepted");
        return;
    }
    PSDRecord record{};
    for (auto _ : state) {
        int read = 0;
        // Goes by the recorded offsets, not by the links in the lists. GetItemInfo adds 1 for a
        // list it decodes, so a full pass gives 1000.
        for (std::uint16_t o : offsets) read += GetItemInfo(&record, o);
        if (read != 1000) state.SkipWithError("a list did not decode");
        benchmark::DoNotOptimize(read);
    }
    // A rate counter is divided by the measured time: 50 passes in 0.1 seconds give 50,000 / 0.1 =
    // 500,000 lists a second.
    state.counters["lists/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
    ExitDiscAccess();
    plat::unmount_all();
}
BENCHMARK(BM_ReadEveryList_1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
