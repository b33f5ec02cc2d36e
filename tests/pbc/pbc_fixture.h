// Playback-control scenarios on the headless platform: a Video CD 2.0 disc built in memory from
// PSD lists given by the test, the control panel and the video window as the program makes
// them, the scripted MCI device in place of the drivers, and the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win.h"
#include "tests/disc/memory_disc.h"
#include "tests/support/platform_test.h"
#include "tests/support/scripted_mci.h"

namespace pbctest {

// The play item numbers of the test disc.
constexpr std::uint16_t kTrack2 = 2, kTrack3 = 3, kTrack4 = 4, kTrack5 = 5, kTrack6 = 6;
constexpr std::uint16_t kAudioTrack7 = 7;     // \CDDA\AUDIO07.DAT
constexpr std::uint16_t kMissingTrack = 50;   // no file on the disc
constexpr std::uint16_t kEntry1 = 100;        // track 2 from sector 1000; entries 2, 3 at 2000, 3000
constexpr std::uint16_t kSegment1 = 1000;     // \SEGMENT\ITEM0001.DAT .. ITEM0004.DAT

// Lists of a PSD file, as bytes.
struct Play {
    std::vector<std::uint16_t> items;
    std::uint16_t prev = 0xFFFF, next = 0xFFFF, ret = 0xFFFF;
    std::uint16_t time = 0;
    std::uint8_t wait = 0, autowait = 0;
};
struct Area {
    std::uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Select {
    std::uint8_t base = 1;
    std::uint16_t prev = 0xFFFF, next = 0xFFFF, ret = 0xFFFF, def = 0xFFFF, timeout = 0xFFFF;
    std::uint8_t wait = 255, loop = 1;
    std::uint16_t play_item = kSegment1;
    std::vector<std::uint16_t> offsets;
    // Areas of previous, next, return, default, then one per selection; none when empty.
    std::vector<Area> areas;
};
std::vector<std::uint8_t> Bytes(const Play& p);
std::vector<std::uint8_t> Bytes(const Select& s);
std::vector<std::uint8_t> EndList();

// Lists placed at offsets (units of 8 bytes).
using PsdLists = std::map<std::uint16_t, std::vector<std::uint8_t>>;
std::vector<std::uint8_t> PsdFile(const PsdLists& lists);

// The test disc: INFO, ENTRIES (four entry points: track 2 at 1000, 2000, 3000, track 3 at
// 5000), LOT, the PSD file, tracks 2..6 as MPEG files, track 7 as a CD audio track, four
// segment items.
disctest::DiscLayout TestDisc(const std::vector<std::uint8_t>& psd);

// One step of a scenario: what happens, then the commands that must follow it (only the
// commands that start, stop or load something: load, play, resume, stop, close, open, seek).
struct Step {
    std::string what;
    std::function<void()> act;
    std::vector<std::string> expect;
};

class PbcTest : public vtest::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Mounts the test disc with these lists at E: and reads its catalogue, as the opening of a
    // disc under playback control does.
    void OpenDisc(const PsdLists& lists);
    void OpenLayout(const disctest::DiscLayout& layout);
    // AccessPSD with mode 100, as the Open CDROM command ends.
    void EnterFirstList();

    // The driver's notice of the end of the play (or another code), dispatched at once.
    void Notify(win::WPARAM code);
    void RunFor(std::uint32_t ms);
    // Digits as typed: each through AddNumberKey, then the number-key timer's wait.
    void TypeNumber(const std::string& digits);

    // The commands sent since the last call that start, stop or load something.
    std::vector<std::string> TakeActions();
    std::vector<std::string> TakeAll();
    void RunSteps(const std::vector<Step>& steps);

    static std::string Load(const std::string& file) { return "load mcidrv E:\\" + file + " "; }

    vtest::ScriptedMci mci;
    win::HWND panel = 0;
    std::size_t seen = 0;
};

}  // namespace pbctest
