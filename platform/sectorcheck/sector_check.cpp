/*
 * Judges one raw data sector by its own codes and mends it where they allow. check_data_sector
 * gathers fault bits, choosing its tests by the mode byte and leaving Mode 2 to check_mode2. For a
 * faulty sector it then runs repair_sector on a scratch copy, which is how correctable is found
 * without touching the input. repair_sector itself works on copies and writes back only a result
 * that passes its checks.
 */
#include "platform/sectorcheck/sector_check.h"

#include <algorithm>
#include <cstring>

#include "platform/cdrom/sector.h"
#include "platform/sectorcheck/ecc.h"
#include "platform/sectorcheck/edc.h"

namespace plat::sectorcheck {
namespace {

using Raw = std::span<const std::uint8_t, kRawSectorBytes>;

constexpr std::size_t kMode1EdcAt = 2064;  // EDC over bytes 0..2063
constexpr std::size_t kForm1EdcAt = 2072;  // over the subheader and data, 16..2071
constexpr std::size_t kForm2EdcAt = 2348;  // over 16..2347; zero means none was written

bool mode1_edc_ok(const std::uint8_t* s) { return edc({s, kMode1EdcAt}) == stored_edc(s + kMode1EdcAt); }
bool form1_edc_ok(const std::uint8_t* s) { return edc({s + 16, kForm1EdcAt - 16}) == stored_edc(s + kForm1EdcAt); }
// A stored zero passes untested, so damage in such a sector goes unseen here.
bool form2_edc_ok(const std::uint8_t* s) {
    const std::uint32_t stored = stored_edc(s + kForm2EdcAt);
    return stored == 0 || edc({s + 16, kForm2EdcAt - 16}) == stored;
}

// The header holds absolute time in BCD, counted from the start of the pregap. With the standard
// 150 frames, lsn 16 is frame 166, so bytes 12 to 14 must read 00 02 16.
bool address_ok(Raw raw, std::int32_t lsn) {
    const std::int32_t frames = lsn + sector::kPregapFrames;
    return raw[12] == sector::to_bcd(frames / (60 * 75)) && raw[13] == sector::to_bcd((frames / 75) % 60) &&
           raw[14] == sector::to_bcd(frames % 75);
}

// Form 1 or Form 2 by a submode byte, and whether that form's EDC holds.
bool form_edc_ok(const std::uint8_t* s, std::uint8_t submode) {
    return (submode & kSubmodeForm2) ? form2_edc_ok(s) : form1_edc_ok(s);
}

// The subheader's four bytes stand at 16 and again at 20, so the submode is at 18 and 22. The
// submode chosen decides the form, and with it which codes are tested.
void check_mode2(Raw raw, SectorVerdict& v) {
    const std::uint8_t* s = raw.data();
    const bool copies_agree = std::memcmp(s + 16, s + 20, 4) == 0;
    std::uint8_t submode = s[18];
    if (!copies_agree) {
        v.faults |= kBadSubheader;
        // The copy whose form the EDC bears out is the one to go by.
        if (!form_edc_ok(s, submode) && form_edc_ok(s, s[22])) submode = s[22];
    }
    v.submode = submode;
    if (submode & kSubmodeForm2) {
        v.kind = SectorKind::form2;
        if (!form2_edc_ok(s)) v.faults |= kBadEdc;
        // Form 2 has no P and Q parity, so the ECC test below must not be reached.
        return;
    }
    v.kind = SectorKind::form1;
    if (!form1_edc_ok(s)) v.faults |= kBadEdc;
    if (!ecc_matches(raw, true)) v.faults |= kBadEcc;
}

}  // namespace

SectorVerdict check_data_sector(Raw raw, std::int32_t lsn, bool whole) {
    SectorVerdict v;
    // Without the sector's codes there is nothing to compare, so the verdict carries no fault.
    if (!whole) {
        v.kind = SectorKind::user_data;
        return v;
    }
    const std::uint8_t* s = raw.data();
    // Sync and address faults do not end the check; the bits of all failing tests add up.
    if (!sector::has_sync(raw)) v.faults |= kBadSync;
    if (!address_ok(raw, lsn)) v.faults |= kBadAddress;
    switch (s[sector::kModeOffset]) {
        case 0:
            v.kind = SectorKind::mode0;
            // A Mode 0 sector must be zero from byte 16 to its end.
            if (std::any_of(s + 16, s + kRawSectorBytes, [](std::uint8_t b) { return b != 0; })) v.faults |= kBadMode;
            break;
        case 1:
            v.kind = SectorKind::mode1;
            if (!mode1_edc_ok(s)) v.faults |= kBadEdc;
            if (!ecc_matches(raw, false)) v.faults |= kBadEcc;
            break;
        case 2:
            check_mode2(raw, v);
            break;
        default:
            v.faults |= kBadMode;
            break;
    }
    if (!v.ok()) {
        std::uint8_t copy[kRawSectorBytes];
        std::memcpy(copy, s, kRawSectorBytes);
        // A trial repair gives the answer, so correctable means that repair_sector succeeded on
        // these very bytes at this lsn.
        v.correctable = repair_sector(std::span<std::uint8_t, kRawSectorBytes>(copy), lsn);
    }
    return v;
}

// The path is chosen by the mode byte as it was read, so a sector with a mode other than 1 or 2 is
// refused.
bool repair_sector(std::span<std::uint8_t, kRawSectorBytes> raw, std::int32_t lsn) {
    std::uint8_t* s = raw.data();
    const Raw view(raw);
    // A Mode 2 header is covered by nothing: a wrong address or sync is not ours to guess.
    const std::uint8_t mode = s[sector::kModeOffset];
    // The Mode 1 EDC covers bytes 0 to 2063, header included, so sync and address are tested after
    // the correction, not before. A result that is consistent but belongs to another lsn is
    // refused.
    if (mode == 1) {
        std::uint8_t copy[kRawSectorBytes];
        std::memcpy(copy, s, kRawSectorBytes);
        std::span<std::uint8_t, kRawSectorBytes> c(copy);
        if (!ecc_correct(c, false) || !mode1_edc_ok(copy) || !sector::has_sync(c) || !address_ok(c, lsn)) return false;
        std::memcpy(s, copy, kRawSectorBytes);
        return true;
    }
    if (mode != 2 || !sector::has_sync(view) || !address_ok(view, lsn)) return false;
    const bool copies_agree = std::memcmp(s + 16, s + 20, 4) == 0;
    // Form 2: the EDC, where there is one, tells which subheader copy is whole.
    for (const std::size_t from : {16u, 20u}) {
        // A copy is tried only if it says Form 2, differs from the other, and there is an EDC to
        // decide by.
        if (!(s[from + 2] & kSubmodeForm2) || copies_agree || stored_edc(s + kForm2EdcAt) == 0) continue;
        std::uint8_t copy[kRawSectorBytes];
        std::memcpy(copy, s, kRawSectorBytes);
        // The copy on trial overwrites the other: from 16 goes to 20, from 20 goes to 16. The EDC
        // covers both, so it holds only if the rest of the sector is intact too.
        std::memcpy(copy + (from == 16 ? 20 : 16), copy + from, 4);
        if (edc({copy + 16, kForm2EdcAt - 16}) == stored_edc(copy + kForm2EdcAt)) {
            std::memcpy(s, copy, kRawSectorBytes);
            return true;
        }
    }
    // Form 1: the ECC covers the subheader too; either copy's form may be the true one. A
    // sector both copies call Form 2 has no parity: "correcting" it would make up a sector.
    if ((s[18] & kSubmodeForm2) && (s[22] & kSubmodeForm2)) return false;
    // Reached when at least one copy says Form 1. Both may be corrected, so the form is judged
    // again on the result.
    std::uint8_t copy[kRawSectorBytes];
    std::memcpy(copy, s, kRawSectorBytes);
    std::span<std::uint8_t, kRawSectorBytes> c(copy);
    // Parity alone can settle on a wrong sector. The result must also have matching subheader
    // copies, be Form 1 and satisfy the EDC before it replaces the input.
    if (!ecc_correct(c, true) || std::memcmp(copy + 16, copy + 20, 4) != 0 || (copy[18] & kSubmodeForm2) ||
        !form1_edc_ok(copy))
        return false;
    std::memcpy(s, copy, kRawSectorBytes);
    return true;
}

// Takes a single bit: a combination such as kBadEdc with kBadEcc matches no case and gives "?".
// fault_list therefore asks bit by bit.
const char* fault_name(Fault fault) {
    switch (fault) {
        case kUnreadable: return "unreadable";
        case kBadSync: return "sync";
        case kBadAddress: return "address";
        case kBadMode: return "mode";
        case kBadSubheader: return "subheader";
        case kBadEdc: return "edc";
        case kBadEcc: return "ecc";
    }
    return "?";
}

const char* kind_name(SectorKind kind) {
    switch (kind) {
        case SectorKind::audio: return "audio";
        case SectorKind::user_data: return "user data";
        case SectorKind::mode0: return "mode 0";
        case SectorKind::mode1: return "mode 1";
        case SectorKind::form1: return "form 1";
        case SectorKind::form2: return "form 2";
        case SectorKind::unknown: return "unknown";
    }
    return "?";
}

}  // namespace plat::sectorcheck
