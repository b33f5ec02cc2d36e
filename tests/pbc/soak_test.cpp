// A soak of playback control: random keys, clicks on the picture, driver notices and passing
// time over good and broken PSD data (lists in loops, items without files, refused CD audio,
// a file that ends in the middle of a list, random list bytes). Nothing may crash or hang, and
// every event must be done after a bounded amount of work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "app/app.h"
#include "app/state.h"
#include "disc/disc.h"
#include "pbc/pbc.h"
#include "platform/backends/headless/headless.h"
#include "platform/core/messages.h"
#include "tests/pbc/pbc_fixture.h"

using namespace win;

namespace pbctest {
namespace {

// Play item numbers: files of every kind, and numbers with no file behind them.
const std::uint16_t kItems[] = {2, 3, 4, 5, 6, 7, 7, 50, 100, 101, 102, 103, 104, 1000, 1001, 1002, 1003, 1500, 0, 1, 600, 2980};
// Keys of the panel that stay within playback control (no quit, eject, dialogs or capture).
const char kKeys[] = "0123456789NPRSBF +-HWL\r\x1b";

// A PSD of `count` lists at offsets 0, 8, 16, ... whose links point at other lists, at no list
// or past the file, with random wait codes, loops, areas and play items.
std::vector<std::uint8_t> RandomPsd(std::mt19937& rng, int count, bool truncate) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto link = [&]() -> std::uint16_t {
        switch (pick(8)) {
            case 0: return 0xFFFF;
            case 1: return static_cast<std::uint16_t>(rng());
            case 2: return 0;
            default: return static_cast<std::uint16_t>(8 * pick(count));
        }
    };
    auto wait = [&]() -> std::uint8_t {
        const std::uint8_t codes[] = {0, 0, 1, 2, 3, 5, 255, 61};
        return codes[pick(8)];
    };
    PsdLists lists;
    for (int i = 0; i < count; ++i) {
        const auto offset = static_cast<std::uint16_t>(8 * i);
        // The first list is a menu, the way discs begin.
        const int kind = i == 0 ? 5 : pick(10);
        if (kind < 5) {
            Play p;
            for (int n = pick(6); n > 0; --n) p.items.push_back(kItems[pick(std::size(kItems))]);
            p.prev = link();
            p.next = link();
            p.ret = link();
            p.time = pick(3) == 0 ? static_cast<std::uint16_t>(pick(400)) : 0;
            p.wait = wait();
            p.autowait = wait();
            lists[offset] = Bytes(p);
        } else if (kind < 9) {
            Select s;
            s.base = static_cast<std::uint8_t>(pick(3) == 0 ? pick(256) : 1);
            s.prev = link();
            s.next = link();
            s.ret = link();
            const std::uint16_t defaults[] = {link(), 0xFFFF, 0xFFFE, 0xFFFD};
            s.def = defaults[pick(4)];
            s.timeout = link();
            s.wait = wait();
            s.loop = static_cast<std::uint8_t>(pick(4) | (pick(2) << 7));
            s.play_item = kItems[pick(std::size(kItems))];
            for (int n = pick(12); n > 0; --n) s.offsets.push_back(link());
            if (pick(2)) {
                for (std::size_t n = 0; n < 4 + s.offsets.size(); ++n) {
                    const auto x1 = static_cast<std::uint8_t>(pick(256)), y1 = static_cast<std::uint8_t>(pick(256));
                    s.areas.push_back({x1, y1, static_cast<std::uint8_t>(x1 + pick(256 - x1)),
                                       static_cast<std::uint8_t>(y1 + pick(256 - y1))});
                }
            }
            lists[offset] = Bytes(s);
        } else if (kind < 10 && pick(2)) {
            lists[offset] = EndList();
        } else {
            std::vector<std::uint8_t> junk(static_cast<std::size_t>(pick(60)));
            for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
            if (!junk.empty()) junk[0] = static_cast<std::uint8_t>(pick(2) ? 0x10 : 0x18);
            lists[offset] = junk;
        }
        // Lists are 64 bytes apart; longer ones are cut there (the next list overwrites them).
        if (lists[offset].size() > 64) lists[offset].resize(64);
    }
    std::vector<std::uint8_t> file = PsdFile(lists);
    // The file ends in the middle of its last list.
    if (truncate) file.resize(static_cast<std::size_t>(8 * 8 * (count - 1)) + 9);
    return file;
}

// Lists that link round in a loop and hold nothing that can play.
std::vector<std::uint8_t> LoopPsd() {
    Select menu;
    menu.play_item = kAudioTrack7;
    menu.next = 0x10;
    menu.offsets = {0x10, 0x20};
    return PsdFile({{0, Bytes(menu)},
                    {0x10, Bytes(Play{{kAudioTrack7, kAudioTrack7}, 0x20, 0x20, 0x30})},
                    {0x20, Bytes(Play{{kAudioTrack7}, 0x10, 0x10, 0})},
                    {0x30, Bytes(Play{{kMissingTrack, kAudioTrack7}, 0x20, 0x20, 0})}});
}

class SoakTest : public PbcTest {
protected:
    void Reopen() {
        PBC_Active = 1;
        ResetVCDInfo();
        ASSERT_EQ(ReadVCDFiles('E'), 1);
        VCD_Drive = 'E';
        EnterFirstList();
    }

    // One random event; returns after it and everything it set off at once are done.
    void Event(std::mt19937& rng) {
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int kind = pick(10);
        if (kind < 3) {
            const WPARAM codes[] = {1, 1, 1, 1, 2, 4, 8, 16};
            Notify(codes[pick(8)]);
        } else if (kind < 6) {
            plat::headless::type(panel, kKeys[pick(sizeof kKeys - 1)]);
            plat::run_pending();
        } else if (kind < 8) {
            if (pick(200) == 0) {
                // The viewer opens the disc again.
                EnterFirstList();
            } else if (hWND_video && IsWindow(hWND_video)) {
                RECT r;
                GetClientRect(hWND_video, &r);
                plat::headless::click(hWND_video, pick(std::max(1, r.right + 8)), pick(std::max(1, r.bottom + 8)));
                plat::run_pending();
            }
        } else {
            // Now and then the driver refuses the next command of a kind.
            if (pick(40) == 0) {
                const char* refused[] = {"play mcidrv", "load mcidrv", "stop mcidrv", "resume mcidrv", "pause mcidrv",
                                         "close cdda", "status mcidrv position", "where mcidrv"};
                mci.on(refused[pick(8)], "", MCIERR_HARDWARE, 1);
            }
            RunFor(static_cast<std::uint32_t>(pick(6000)));
        }
    }

    // What must hold between any two events, whatever the lists say: the transport flags agree,
    // a walk under playback control has its disc's catalogue, leaving it closes every device, the
    // typed digits are a terminated text of their count, the knob stays on its bar
    // and the video window is a window or none.
    void CheckInvariants(int event) {
        SCOPED_TRACE(testing::Message() << "after event " << event);
        ASSERT_TRUE(Is_Playing == 0 || Is_Playing == 1);
        ASSERT_TRUE(Is_Paused == 0 || Is_Paused == 1);
        ASSERT_FALSE(Is_Playing == 1 && Is_Paused == 1);
        ASSERT_TRUE(CDDA_Opened == 0 || CDDA_Opened == 1);
        ASSERT_TRUE(PBC_Active == 0 || PBC_Active == 1);
        if (PBC_Active == 1) {
            ASSERT_EQ(VCD_Drive, 'E');
            ASSERT_NE(PSD_File, 0);
        } else {
            // Leaving playback control closed everything: no device stays open behind it.
            ASSERT_EQ(CDDA_Opened, 0);
            ASSERT_EQ(Is_Playing, 0);
        }
        ASSERT_GE(Number_Key_Count, 0);
        ASSERT_LE(Number_Key_Count, 255);
        ASSERT_EQ(std::strlen(Number_Keys), static_cast<std::size_t>(Number_Key_Count));
        ASSERT_GE(Knob_Offset, 0);
        ASSERT_LE(Knob_Offset, 152);
        ASSERT_TRUE(hWND_video == 0 || IsWindow(hWND_video));
        ASSERT_TRUE(IsWindow(panel));
    }

    void Soak(const std::vector<std::uint8_t>& psd, bool refuse_audio, unsigned seed, int events) {
        std::mt19937 rng(seed);
        if (refuse_audio) mci.on("open cdaudio alias cdda ", "", MCIERR_HARDWARE);
        OpenLayout(TestDisc(psd));
        EnterFirstList();
        std::size_t worst = 0;
        for (int i = 0; i < events; ++i) {
            const std::size_t before = mci.log().size();
            Event(rng);
            worst = std::max(worst, mci.log().size() - before);
            CheckInvariants(i);
            if (HasFatalFailure()) return;
            if (PBC_Active != 1) Reopen();
            if (mci.log().size() > 100000) mci.clear();
            if (i % 1000 == 0) clear_trace();
        }
        // The longest chain of commands that one event set off.
        EXPECT_LT(worst, 2000u);
        RecordProperty("worst_commands_per_event", static_cast<int>(worst));
    }
};

TEST_F(SoakTest, RandomListsEndingMidList) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed * 7919);
        Soak(RandomPsd(gen, 24, seed % 2 == 0), seed % 3 == 0, seed, 10000);
    }
}

TEST_F(SoakTest, ListsInALoopWithNothingPlayable) {
    Soak(LoopPsd(), true, 99, 20000);
}

TEST_F(SoakTest, ListsInALoopWithAudioThatPlays) {
    Soak(LoopPsd(), false, 7, 20000);
}

TEST_F(SoakTest, RandomListsWithWorkingItems) {
    std::mt19937 gen(12345);
    Soak(RandomPsd(gen, 40, false), false, 3, 20000);
}

}  // namespace
}  // namespace pbctest
