/*
 * Turns a list of files into a complete disc image in memory and mounts it on a drive. Build works
 * in two passes: the first gives each file its sectors, the second writes descriptors, directory
 * records and contents at those places. The order matters, because the image's size and the
 * directory records both depend on where the files lie. Info, Entries and VideoCD prepare the
 * usual contents beforehand, and callers may add files to the layout before Build or Mount takes
 * it.
 */
#include "memory_disc.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/cdrom/sector.h"

namespace disctest {
namespace {

constexpr std::size_t kSector = plat::kRawSectorBytes;

void le32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void be32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// ISO 9660 stores such numbers twice, low byte first and then high byte first: 18 becomes 12 00 00
// 00 00 00 00 12 in hex. It fills eight bytes.
void both32(std::uint8_t* p, std::uint32_t v) {
    le32(p, v);
    be32(p + 4, v);
}

// Build fills this by position, as in Node{"", lsn, 2048, true}, so the order of the fields
// matters.
struct Node {
    std::string name;
    std::uint32_t lsn = 0, size = 0;
    bool dir = false, form2 = false, cdda = false;
};

// One directory record with its XA extension. Returns its length.
std::size_t Record(std::uint8_t* out, const std::string& name, const Node& n) {
    const std::size_t name_len = name.size();
    // The XA part must begin at an even offset. The name starts at 33, so a name of even length
    // needs one byte of padding: a 10-byte name gives 33 + 10 + 1 + 14 = 58.
    const std::size_t pad = (name_len % 2 == 0) ? 1 : 0;
    const std::size_t len = 33 + name_len + pad + 14;
    std::memset(out, 0, len);
    // The length has to fit one byte, which limits a name to 207 bytes.
    out[0] = static_cast<std::uint8_t>(len);
    both32(out + 2, n.lsn);
    both32(out + 10, n.size);
    out[25] = n.dir ? 0x02 : 0x00;
    out[28] = 1;  // volume sequence number
    out[31] = 1;
    out[32] = static_cast<std::uint8_t>(name_len);
    std::memcpy(out + 33, name.data(), name_len);
    std::uint8_t* xa = out + 33 + name_len + pad;
    // A directory wins over CD-DA, and CD-DA over Form 2, whatever else is set. The results are
    // 0x8D55, 0x4555, 0x1555 and, for an ordinary file, 0x0D55, stored high byte first.
    const std::uint16_t attr = static_cast<std::uint16_t>(
        0x0555 | (n.dir ? 0x8800 : n.cdda ? 0x4000 : n.form2 ? 0x1000 : 0x0800));
    xa[4] = static_cast<std::uint8_t>(attr >> 8);
    xa[5] = static_cast<std::uint8_t>(attr);
    xa[6] = 'X';
    xa[7] = 'A';
    return len;
}

}  // namespace

std::vector<std::uint8_t> Info(std::uint8_t version, std::uint32_t psd_size, std::uint8_t multiplier,
                               const std::string& album) {
    std::vector<std::uint8_t> info(2048, 0);
    std::memcpy(info.data(), "VIDEO_CD", 8);
    info[8] = version;
    // A longer album name is cut at 16 bytes; a shorter one is followed by zeros, not spaces.
    std::memcpy(info.data() + 10, album.data(), std::min<std::size_t>(album.size(), 16));
    be32(info.data() + 44, psd_size);
    info[51] = multiplier;
    return info;
}

std::vector<std::uint8_t> Entries(const std::vector<std::uint8_t>& bcd_entries, std::uint16_t count,
                                  std::uint8_t version) {
    // The file fills its sector, as on a real disc.
    std::vector<std::uint8_t> e(std::max<std::size_t>(2048, 12 + bcd_entries.size()), 0);
    std::memcpy(e.data(), "ENTRYVCD", 8);
    e[8] = version;
    // The count is written as given and not checked against the entry bytes, so a test can make
    // the two disagree. It is high byte first: 500 becomes 01 F4.
    e[10] = static_cast<std::uint8_t>(count >> 8);
    e[11] = static_cast<std::uint8_t>(count);
    std::copy(bcd_entries.begin(), bcd_entries.end(), e.begin() + 12);
    return e;
}

DiscLayout VideoCD(const std::vector<std::uint8_t>& psd, const std::vector<std::uint8_t>& info,
                   const std::vector<std::uint8_t>& entries) {
    // Build keeps this order. With no other files the one directory takes LSN 19, and these four
    // follow at 20 to 23.
    DiscLayout d;
    d.files.push_back({"VCD/INFO.VCD", info});
    d.files.push_back({"VCD/ENTRIES.VCD", entries});
    d.files.push_back({"VCD/LOT.VCD", std::vector<std::uint8_t>(2048, 0)});
    d.files.push_back({"VCD/PSD.VCD", psd});
    return d;
}

plat::MemoryDisc Build(const DiscLayout& layout) {
    // Directories: the root and one level below it.
    std::vector<std::string> dirs;
    // Only the first slash divides a path; anything after it, further slashes included, becomes
    // the file's name.
    for (const DiscFile& f : layout.files) {
        const std::size_t slash = f.path.find('/');
        if (slash == std::string::npos) continue;
        const std::string d = f.path.substr(0, slash);
        if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    }
    std::sort(dirs.begin(), dirs.end());
    // ISO 9660 starts its volume descriptors at sector 16. One descriptor and the terminator at 17
    // make 18 the first free sector.
    const std::uint32_t root_lsn = 18;
    // Each directory has one sector, and dirs[i] lies at root_lsn + 1 + i. The records and the
    // directory writer below repeat that sum, so dirs must not change after the sort.
    std::uint32_t next = root_lsn + 1 + static_cast<std::uint32_t>(dirs.size());
    std::vector<Node> nodes(layout.files.size());
    std::vector<std::vector<std::uint8_t>> payloads;
    for (std::size_t i = 0; i < layout.files.size(); ++i) {
        const DiscFile& f = layout.files[i];
        const std::size_t unit = f.form2 ? plat::kForm2DataBytes : plat::kForm1DataBytes;
        // Rounds up, and gives an empty file one sector so that it has an address of its own. In
        // Form 1, 2049 bytes take two sectors; in Form 2, 2324 bytes take one.
        const std::uint32_t sectors = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((f.data.size() + unit - 1) / unit));
        nodes[i].lsn = next;
        nodes[i].form2 = f.form2;
        nodes[i].cdda = f.cdda;
        // A Form 2 file is recorded as 2048 bytes a sector though each holds 2324, so two sectors
        // are listed as 4096.
        nodes[i].size = f.form2 ? sectors * 2048 : static_cast<std::uint32_t>(f.data.size());
        next += sectors;
    }
    const std::uint32_t data_end = next;
    const std::uint32_t total = data_end + static_cast<std::uint32_t>(layout.audio_tracks) * 75;
    const std::size_t unit = layout.raw ? kSector : plat::kForm1DataBytes;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(total) * unit, 0);

    auto form1 = [&](std::uint32_t lsn) -> std::uint8_t* {
        std::uint8_t* s = image.data() + static_cast<std::size_t>(lsn) * unit;
        // Returns where the 2048 user bytes begin: at the sector's start in a cooked image, at
        // byte 16 in Mode 1, after the subheader in Mode 2. Raw sectors get their header on the
        // way.
        if (!layout.raw) return s;
        plat::sector::write_header(std::span<std::uint8_t, kSector>(s, kSector), static_cast<std::int32_t>(lsn),
                                   layout.volume_mode);
        if (layout.volume_mode == 1) return s + 16;
        s[18] = s[22] = 0x08;  // submode: data
        return s + plat::kMode2DataOffset;
    };
    // Gives headers to sectors that nothing else writes, such as 0 to 15. The audio sectors from
    // data_end on stay all zero.
    for (std::uint32_t lsn = 0; lsn < data_end; ++lsn) form1(lsn);

    // Volume descriptors.
    std::uint8_t* pvd = form1(16);
    pvd[0] = 1;
    std::memcpy(pvd + 1, layout.lower_case_id ? "cd001" : "CD001", 5);
    pvd[6] = 1;
    both32(pvd + 80, total);
    Node root{"", root_lsn, 2048, true};
    Record(pvd + 156, std::string(1, '\0'), root);
    std::uint8_t* term = form1(17);
    term[0] = 255;
    std::memcpy(term + 1, "CD001", 5);
    term[6] = 1;

    // The root directory and the directories below it.
    auto directory = [&](std::uint32_t lsn, std::uint32_t parent, const std::string& dir) {
        std::uint8_t* d = form1(lsn);
        std::size_t o = 0;
        // The names 0 and 1 stand for the directory itself and its parent. The root is its own
        // parent.
        o += Record(d + o, std::string(1, '\0'), Node{"", lsn, 2048, true});
        o += Record(d + o, std::string(1, '\1'), Node{"", parent, 2048, true});
        if (dir.empty()) {
            for (std::size_t i = 0; i < dirs.size(); ++i)
                o += Record(d + o, dirs[i], Node{dirs[i], root_lsn + 1 + static_cast<std::uint32_t>(i), 2048, true});
        }
        for (std::size_t i = 0; i < layout.files.size(); ++i) {
            const std::string& p = layout.files[i].path;
            const std::size_t slash = p.find('/');
            const std::string in = slash == std::string::npos ? "" : p.substr(0, slash);
            if (in != dir) continue;
            const std::string name = (slash == std::string::npos ? p : p.substr(slash + 1)) + ";1";
            // The 15 allows for the padding byte and the 14 XA bytes. Files from here on keep
            // their sectors and contents but are not listed in this directory.
            if (o + 33 + name.size() + 15 > 2048) break;  // one sector a directory is plenty here
            o += Record(d + o, name, nodes[i]);
        }
    };
    directory(root_lsn, root_lsn, "");
    for (std::size_t i = 0; i < dirs.size(); ++i) directory(root_lsn + 1 + static_cast<std::uint32_t>(i), root_lsn, dirs[i]);

    // File contents.
    for (std::size_t i = 0; i < layout.files.size(); ++i) {
        const DiscFile& f = layout.files[i];
        const std::size_t fu = f.form2 ? plat::kForm2DataBytes : plat::kForm1DataBytes;
        const std::uint32_t sectors = std::max<std::uint32_t>(1, static_cast<std::uint32_t>((f.data.size() + fu - 1) / fu));
        for (std::uint32_t s = 0; s < sectors; ++s) {
            const std::uint32_t lsn = nodes[i].lsn + s;
            const std::size_t from = static_cast<std::size_t>(s) * fu;
            // Testing from first keeps the subtraction from wrapping when the file is empty. A
            // Form 1 file of 3000 bytes copies 2048 and then 952.
            const std::size_t n = from < f.data.size() ? std::min(fu, f.data.size() - from) : 0;
            if (f.form2 && layout.raw) {
                std::uint8_t* raw = image.data() + static_cast<std::size_t>(lsn) * kSector;
                plat::sector::write_header(std::span<std::uint8_t, kSector>(raw, kSector), static_cast<std::int32_t>(lsn), 2);
                // The submode list may be shorter than the file; the sectors after its end take
                // the default.
                const std::uint8_t sub = s < f.submodes.size() ? f.submodes[s] : 0x62;
                // Mode 2 stores its four-byte subheader twice, so every value goes in at both
                // places.
                raw[16] = raw[20] = 1;
                raw[18] = raw[22] = sub;
                if (n) std::memcpy(raw + plat::kMode2DataOffset, f.data.data() + from, n);
            } else if (!f.form2) {
                std::uint8_t* d = form1(lsn);
                if (n) std::memcpy(d, f.data.data() + from, n);
            }
        }
    }

    plat::MemoryDisc disc;
    disc.raw = layout.raw;
    // The image is given away here, so all writing must be done before this line.
    disc.sectors = std::move(image);
    disc.tracks.push_back({1, layout.first_track_control, 0, static_cast<std::int32_t>(data_end)});
    for (int t = 0; t < layout.audio_tracks; ++t)
        disc.tracks.push_back({2 + t, 0x00, static_cast<std::int32_t>(data_end + 75 * t), 75});
    return disc;
}

int Mount(const DiscLayout& layout, int drive) {
    // Frees the drive first, so a test can put one disc after another into the same drive.
    plat::unmount_drive(drive);
    return plat::mount_drive_source(plat::make_memory_source(Build(layout)), drive).drive;
}

}  // namespace disctest
