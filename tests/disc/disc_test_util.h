// Helpers of the disc tests: a clean player state and drive table, and PSD lists as bytes.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

#include "disc/disc.h"
#include "memory_disc.h"
#include "platform/cdrom.h"

namespace disctest {

// Every test starts from a program just loaded, with an empty drive table.
class DiscTest : public testing::Test {
protected:
    void SetUp() override {
        ResetDiscState();
        plat::unmount_all();
    }
    void TearDown() override {
        ResetDiscState();
        plat::unmount_all();
    }
    // Mounts a layout at `drive` and starts the CD-ROM layer.
    void MountAndInit(const DiscLayout& layout, int drive) {
        ASSERT_EQ(Mount(layout, drive), drive);
        ResetCDROMState();
        ASSERT_EQ(InitDiscAccess(), 1);
    }
};

inline void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
}

// A play list (type 0x10) with its items.
inline std::vector<std::uint8_t> PlayList(std::initializer_list<std::uint16_t> items, std::uint16_t prev = 0xFFFF,
                                          std::uint16_t next = 0xFFFF, std::uint16_t ret = 0xFFFF,
                                          std::uint16_t time = 0, std::uint8_t wait = 0, std::uint8_t autowait = 0) {
    std::vector<std::uint8_t> v{0x10, static_cast<std::uint8_t>(items.size())};
    Put16(v, 1);
    Put16(v, prev);
    Put16(v, next);
    Put16(v, ret);
    Put16(v, time);
    v.push_back(wait);
    v.push_back(autowait);
    for (std::uint16_t i : items) Put16(v, i);
    return v;
}

struct Selection {
    std::uint8_t type = 0x18;
    std::uint8_t base = 1;
    std::uint16_t prev = 0xFFFF, next = 0xFFFF, ret = 0xFFFF, def = 0xFFFF, timeout = 0xFFFF;
    std::uint8_t wait = 0, loop = 1;
    std::uint16_t play_item = 1000;
    std::vector<std::uint16_t> offsets;
};

// A selection list header and its offsets (no areas: append them with Areas()).
inline std::vector<std::uint8_t> SelectionList(const Selection& s) {
    std::vector<std::uint8_t> v{s.type, 0, static_cast<std::uint8_t>(s.offsets.size()), s.base};
    Put16(v, 1);
    Put16(v, s.prev);
    Put16(v, s.next);
    Put16(v, s.ret);
    Put16(v, s.def);
    Put16(v, s.timeout);
    v.push_back(s.wait);
    v.push_back(s.loop);
    Put16(v, s.play_item);
    for (std::uint16_t o : s.offsets) Put16(v, o);
    return v;
}

inline void Append(std::vector<std::uint8_t>& v, const std::vector<std::uint8_t>& more) {
    v.insert(v.end(), more.begin(), more.end());
}

// Places lists at offsets (in units of `multiplier` bytes), padding with zero bytes.
inline std::vector<std::uint8_t> PSDFile(std::initializer_list<std::pair<std::uint16_t, std::vector<std::uint8_t>>> lists,
                                         std::uint8_t multiplier = 8) {
    std::vector<std::uint8_t> v;
    for (const auto& [offset, bytes] : lists) {
        const std::size_t at = static_cast<std::size_t>(offset) * multiplier;
        if (v.size() > at) ADD_FAILURE() << "the list at offset " << offset << " overlaps the one before";
        v.resize(at, 0);
        Append(v, bytes);
    }
    return v;
}

}  // namespace disctest
