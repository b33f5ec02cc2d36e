// The --disc-info diagnostic. It walks the disc through the same routines the player uses
// (FindVCDDrive, GetItemInfo, GetPlayItemFile), so what it prints is what playback control
// will see: every list reachable from offset 0, each once, and every play item met.
#include "disc/disc_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "disc/disc.h"
#include "disc/disc_image.h"
#include "disc/disc_info.h"
#include "platform/cdrom.h"
#include "platform/mmio.h"

using namespace win;

namespace {

// Builds a JSON string literal from a NUL-ended byte string. Quotes and backslashes get a
// backslash and bytes outside printable ASCII become a four-digit escape, so the output stays
// plain ASCII whatever bytes the disc holds.
std::string Quote(const char* text) {
    std::string out = "\"";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        char esc[8];
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20 || *p >= 0x7F) {
            std::snprintf(esc, sizeof esc, "\\u%04x", *p);  // bytes of the disc, as Latin-1
            out += esc;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

std::string Num(long v) { return std::to_string(v); }

std::string AreaJson(int x1, int y1, int x2, int y2) {
    return "{\"x1\": " + Num(x1) + ", \"y1\": " + Num(y1) + ", \"x2\": " + Num(x2) + ", \"y2\": " + Num(y2) + "}";
}

// Reads the first bytes of a disc file; the count read, -1 when it cannot be opened.
LONG ReadHead(char letter, const char* path, uint8_t* buffer, LONG size) {
    // wsprintf is told no size, so the drive prefix and the path together have to stay under 64
    // characters; the paths passed in this file are short literals.
    char name[64];
    wsprintf(name, "%c:%s", letter, path);
    // Cleared first, so bytes past the end of a short file read as zero and not as leftovers of
    // the file read into the same buffer before.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    HMMIO file = mmioOpen(name, nullptr, MMIO_READ);
    if (!file) return -1;
    const LONG got = mmioRead(file, reinterpret_cast<char*>(buffer), size);
    mmioClose(file, 0);
    return got;
}

bool Exists(char letter, const char* path) {
    char name[64];
    FILESTAT status;
    wsprintf(name, "%c:%s", letter, path);
    return stat(name, &status) == 0;
}

// The audio tracks of the disc, and whether it has any other.
int AudioTracks(uint8_t drive, bool& data) {
    // Set before the first return, so the caller has a defined answer even when the track range
    // cannot be read.
    data = false;
    plat::TrackRange range;
    if (plat::drive_track_range(drive, range) != plat::CdStatus::ok) return 0;
    int audio = 0;
    for (int t = range.first; t <= range.last; ++t) {
        plat::TrackInfo info;
        // A track whose details cannot be read counts as neither audio nor data.
        if (plat::drive_track_info(drive, t, info) != plat::CdStatus::ok) continue;
        if (info.control & plat::kControlData) data = true;
        else ++audio;
    }
    return audio;
}

// A disc that is no Video CD at all, said as the user knows it.
std::string NotAVideoCD(uint8_t drive) {
    bool data = false;
    const int audio = AudioTracks(drive, data);
    // One data track is enough to rule out an audio CD: a disc that mixes both kinds gets the
    // second text.
    if (audio > 0 && !data) return "an audio CD (" + Num(audio) + (audio == 1 ? " track" : " tracks") + "), not a Video CD";
    return "a data CD without Video CD files";
}

// Why the disc in `drive` was not accepted, checked in the order of the catalogue's tests.
std::string RejectReason(uint8_t drive) {
    const char letter = static_cast<char>('A' + drive);
    // The raw sector test is left out on NT and for drives that skip it; for those the files alone
    // decide.
    if (!Is_WinNT && !plat::drive_skips_raw_test(drive)) {
        const int32_t check = CheckVCDDisc(drive);
        // The not-ready code is told apart first, so an empty drive is not described as a disc of
        // the wrong kind.
        if (check == CDERR_DEVICE + DEVERR_NOT_READY) return "no disc in the drive";
        if (check <= 0) return NotAVideoCD(drive);
    }
    uint8_t head[60];
    LONG got = ReadHead(letter, "\\VCD\\ENTRIES.VCD", head, 20);
    if (got < 0) {
        // Without ENTRIES.VCD the other names decide. An SVCD entry table means a Super Video CD,
        // no INFO file of either kind means no Video CD at all, and otherwise an INFO file is
        // there without its entry table.
        if (Exists(letter, "\\SVCD\\ENTRIES.SVD")) return "a Super Video CD, not a Video CD";
        if (!Exists(letter, "\\VCD\\INFO.VCD") && !Exists(letter, "\\SVCD\\INFO.SVD")) return NotAVideoCD(drive);
        return "not a Video CD (no \\VCD\\ENTRIES.VCD)";
    }
    // Twelve bytes cover the identifier (0 to 7), the version (8), the profile tag (9) and the
    // entry count (10 and 11), so the tests on ENTRIES below need no length check of their own.
    if (got < 12 || std::memcmp(head, "ENTRYVCD", 8) != 0) return "bad ENTRIES.VCD (no \"ENTRYVCD\" identifier)";
    if (head[8] == 1) return "Video CD 1.x without playback control (ENTRIES.VCD version 1)";
    if (head[8] != 2) return "bad ENTRIES.VCD (version " + Num(head[8]) + ")";
    if (head[9] != 0) return "bad ENTRIES.VCD (system profile tag " + Num(head[9]) + ")";
    // Stored high byte first: 0x01 0xF4 gives 500.
    const unsigned count = (head[10] << 8) | head[11];
    if (count > MAX_ENTRIES) return "bad ENTRIES.VCD (" + Num(count) + " entries, at most 1024)";
    // The same buffer now holds INFO, so bytes 8 and 9 below are its version and profile tag, no
    // longer those of ENTRIES.
    got = ReadHead(letter, "\\VCD\\INFO.VCD", head, 60);
    if (got < 0) return "no \\VCD\\INFO.VCD";
    if (got < 56) return "bad INFO.VCD (" + Num(got) + " bytes, shorter than 56)";
    if (std::memcmp(head, "VIDEO_CD", 8) != 0) return "bad INFO.VCD (no \"VIDEO_CD\" identifier)";
    if (head[8] == 1) return "Video CD 1.x without playback control (INFO.VCD version 1)";
    if (head[8] != 2) return "bad INFO.VCD (version " + Num(head[8]) + ")";
    if (head[9] != 0) return "bad INFO.VCD (system profile tag " + Num(head[9]) + ")";
    // The OR of the four size bytes is zero only when each of them is, so the size need not be put
    // together to see that it is 0.
    if ((head[44] | head[45] | head[46] | head[47]) == 0) return "no playback control (PSD size 0 in INFO.VCD)";
    if (!Exists(letter, "\\VCD\\LOT.VCD")) return "no \\VCD\\LOT.VCD";
    if (!Exists(letter, "\\VCD\\PSD.VCD")) return "no \\VCD\\PSD.VCD";
    // One byte is enough, because a list begins with its type and the first list lies at offset 0.
    got = ReadHead(letter, "\\VCD\\PSD.VCD", head, 1);
    if (got < 1) return "\\VCD\\PSD.VCD is empty";
    // GetItemInfo refuses this type unless PSD_Extended is set, so it gets a reason of its own
    // instead of passing for an unknown type.
    if (head[0] == PSD_EXT_SELECTION_LIST)
        return "the first list of \\VCD\\PSD.VCD is an extended selection list (0x1A), which only \\EXT\\PSD_X.VCD may hold";
    char type[8];
    wsprintf(type, "0x%02X", head[0]);
    return std::string("the first list of \\VCD\\PSD.VCD does not decode (type ") + type + ")";
}

// The other discs of the set found beside an image: ", \"set\": [...]" for a disc of a set of
// several discs, nothing for a disc alone.
std::string SetJson(const char* source) {
    plat::DiscLabel own;
    std::string error;
    // A label that cannot be read and a set of one disc both give an empty string. The caller
    // appends the result right after the play items, which is why the text brings its own leading
    // comma.
    if (!plat::read_disc_label(source, own, error) || own.volume_count <= 1) return "";
    std::vector<std::string> notes;
    std::string j = ",\n \"set\": [";
    bool first = true;
    for (const plat::SetVolume& v : plat::disc_set_beside(source, own, notes)) {
        j += first ? "" : ", ";
        first = false;
        j += "{\"volume\": " + Num(v.volume) + ", \"source\": " + Quote(v.path.c_str()) + "}";
    }
    // Notes go to standard error, so that standard output holds nothing but the JSON.
    for (const std::string& note : notes) std::fprintf(stderr, "vornet: %s\n", note.c_str());
    return j + "]";
}

// Gathers the play item numbers while ListJson goes from list to list; RunDiscInfo resolves them
// into files once the queue is empty.
struct Walk {
    std::vector<std::string> lists;
    std::vector<uint16_t> items;
    // Tells whether a number was met before, while the vector keeps the order of first meeting,
    // which a set would lose by sorting. Items 5, 2, 5 are kept as 5, 2.
    std::set<uint16_t> items_seen;

    void Item(uint16_t n) {
        if (items_seen.insert(n).second) items.push_back(n);
    }
};

// Decodes the list at `offset` into JSON and queues the lists it links to.
std::string ListJson(uint16_t offset, Walk& walk, std::deque<uint16_t>& queue, std::set<uint16_t>& seen) {
    // Queues a link unless its offset is already in `seen`. Marking the offset when it is queued,
    // not when it is decoded, keeps two lists with the same target from queuing it twice, and it
    // ends the walk on discs whose lists link in circles.
    auto follow = [&](uint16_t link) {
        if (link >= 0xFFFD) return;  // none, or a special default resolved while playing
        if (seen.insert(link).second) queue.push_back(link);
    };
    PSDRecord record;
    std::memset(&record, 0, sizeof record);
    // A list that cannot be decoded still gets an entry, with type 0, and the walk goes on with
    // the rest of the queue.
    if (!GetItemInfo(&record, offset)) return "{\"offset\": " + Num(offset) + ", \"type\": 0}";
    // For an end list GetItemInfo returns 1 but leaves `record` untouched, and only Last_PSD
    // tells. This test therefore has to come before any field of `record` is used.
    if (Last_PSD.type == PSD_END_LIST) return "{\"offset\": " + Num(offset) + ", \"type\": 31}";

    std::string j = "{\"offset\": " + Num(offset) + ", \"type\": " + Num(record.type) + ", \"item_num\": " +
                    Num(record.item_num) + ", \"previous_offset\": " + Num(record.previous_offset) +
                    ", \"next_offset\": " + Num(record.next_offset) + ", \"return_offset\": " + Num(record.return_offset);
    // GetItemInfo fills only the half of `psd` that belongs to the type. An extended selection
    // list arrives here as PSD_SELECTION_LIST, so these two branches cover what is left.
    if (record.type == PSD_PLAY_LIST) {
        j += ", \"pl\": {\"playing_time\": " + Num(record.psd.pl.playing_time) + ", \"play_item_wait_time\": " +
             Num(record.psd.pl.play_item_wait_time) + ", \"auto_pause_wait_time\": " +
             Num(record.psd.pl.auto_pause_wait_time) + "}";
    } else {
        j += ", \"sl\": {\"play_item_no\": " + Num(record.psd.sl.play_item_no) + ", \"default_offset\": " +
             Num(record.psd.sl.default_offset) + ", \"time_out_offset\": " + Num(record.psd.sl.time_out_offset) +
             ", \"item_base\": " + Num(record.psd.sl.item_base) + ", \"wait_time_for_time_out\": " +
             Num(record.psd.sl.wait_time_for_time_out) + ", \"loop_count\": " + Num(record.psd.sl.loop_count) +
             ", \"jump_timing\": " + Num(record.psd.sl.jump_timing) + "}";
    }
    j += ", \"items\": [";
    for (uint16_t i = 0; i < record.item_num; ++i) {
        // Item_Table is shared and refilled by the next GetItemInfo, so the entries of this list
        // have to be used up before this function returns. In a play list `item` is a play item
        // number, in a selection list the offset of another list.
        const Item_Entry& e = Item_Table[i];
        if (i) j += ", ";
        j += "{\"item\": " + Num(e.item) + ", \"x1\": " + Num(e.x1) + ", \"y1\": " + Num(e.y1) + ", \"x2\": " +
             Num(e.x2) + ", \"y2\": " + Num(e.y2) + "}";
    }
    j += "]";
    // ReadItemTable does not touch Special_Areas for a play list, so they would still be those of
    // an earlier selection list.
    if (record.type == PSD_SELECTION_LIST) {
        j += ", \"special_areas\": [";
        for (int k = 0; k < 4; ++k) {
            if (k) j += ", ";
            j += AreaJson(Special_Areas[k].x1, Special_Areas[k].y1, Special_Areas[k].x2, Special_Areas[k].y2);
        }
        j += "]";
    }
    j += "}";

    // Play items and links, in the order the list holds them.
    if (record.type == PSD_PLAY_LIST) {
        for (uint16_t i = 0; i < record.item_num; ++i) walk.Item(Item_Table[i].item);
    } else {
        // A selection list names its one play item in the header; its table entries are links and
        // are followed below.
        walk.Item(record.psd.sl.play_item_no);
    }
    // Links join the back of the queue, so the walk goes breadth first and the order of these
    // calls sets the order in which lists are printed.
    follow(record.previous_offset);
    follow(record.next_offset);
    follow(record.return_offset);
    if (record.type == PSD_SELECTION_LIST) {
        follow(record.psd.sl.default_offset);
        follow(record.psd.sl.time_out_offset);
        std::vector<uint16_t> selections;
        for (uint16_t i = 0; i < record.item_num; ++i) selections.push_back(Item_Table[i].item);
        for (uint16_t s : selections) follow(s);
    }
    return j;
}

// What INFO says about the disc, read whether or not playback control is usable.
struct DiscIdentity {
    std::string kind;        // vcd1.0, vcd1.1, vcd2.0, svcd, hqvcd
    bool svcd = false;
    // Not cleared on construction: Identify zeroes and fills it and has to run before a byte is
    // used. The 56 header bytes and the 1980 content bytes that SegmentsJson accepts make 2036,
    // which fits.
    uint8_t info[2048];
    LONG info_bytes = 0;
};

// Tries INFO.VCD first, and INFO.SVD only when the former is missing, shorter than 56 bytes or has
// another identifier. True means that `kind` is set and `info` holds the recognised file; whether
// there is playback control plays no part.
bool Identify(char letter, DiscIdentity& id) {
    std::memset(id.info, 0, sizeof id.info);
    id.info_bytes = ReadHead(letter, "\\VCD\\INFO.VCD", id.info, sizeof id.info);
    if (id.info_bytes >= 56 && std::memcmp(id.info, "VIDEO_CD", 8) == 0) {
        // Version 2 gives vcd2.0. Version 1 gives vcd1.1 when byte 9 is 1 and vcd1.0 otherwise.
        // Any other version leaves `kind` empty and returns false without a look at INFO.SVD.
        id.kind = id.info[8] == 2 ? "vcd2.0" : id.info[8] == 1 ? (id.info[9] == 1 ? "vcd1.1" : "vcd1.0") : "";
        return !id.kind.empty();
    }
    std::memset(id.info, 0, sizeof id.info);
    id.info_bytes = ReadHead(letter, "\\SVCD\\INFO.SVD", id.info, sizeof id.info);
    if (id.info_bytes >= 56 && (std::memcmp(id.info, "SUPERVCD", 8) == 0 || std::memcmp(id.info, "HQ-VCD  ", 8) == 0)) {
        id.svcd = true;
        // The first letter is enough here, as the identifier has just been found to be one of the
        // two.
        id.kind = id.info[0] == 'H' ? "hqvcd" : "svcd";
        return true;
    }
    return false;
}

// Why a Super Video CD's playback control is not used.
std::string SvcdRejectReason(char letter, const DiscIdentity& id) {
    // `info` has to hold INFO.SVD already, so this is called only after Identify has set `svcd`.
    if ((id.info[44] | id.info[45] | id.info[46] | id.info[47]) == 0) return "no playback control (PSD size 0 in INFO.SVD)";
    if (id.info[8] != 1) return "INFO.SVD version " + Num(id.info[8]) + " is not 1";
    uint8_t head[12];
    const LONG got = ReadHead(letter, "\\SVCD\\ENTRIES.SVD", head, sizeof head);
    // The entry table is accepted under either identifier.
    if (got < 12 || (std::memcmp(head, "ENTRYVCD", 8) != 0 && std::memcmp(head, "ENTRYSVD", 8) != 0))
        return "no readable \\SVCD\\ENTRIES.SVD";
    if (!Exists(letter, "\\SVCD\\LOT.SVD")) return "no \\SVCD\\LOT.SVD";
    if (!Exists(letter, "\\SVCD\\PSD.SVD")) return "no \\SVCD\\PSD.SVD";
    // Reached by elimination: the tables are there and the header fits, so the list itself is left
    // as the cause. It is not read again here.
    return "the first list of \\SVCD\\PSD.SVD does not decode";
}

// The entry table of a disc whose catalogue was not taken: as the catalogue decodes it.
std::string EntriesJson(char letter, bool svcd) {
    uint8_t buffer[12 + 4 * MAX_ENTRIES];
    const LONG got = ReadHead(letter, svcd ? "\\SVCD\\ENTRIES.SVD" : "\\VCD\\ENTRIES.VCD", buffer, sizeof buffer);
    std::string out;
    if (got < 12) return out;
    // A count above the limit is cut down here, while RejectReason names it as a reason to refuse
    // the disc; this table is only shown.
    const unsigned count = std::min<unsigned>((buffer[10] << 8) | buffer[11], MAX_ENTRIES);
    // Packed decimal, one digit in each half byte: 0x25 gives 2 * 10 + 5 = 25.
    auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); };
    // An entry is decoded only when all four of its bytes were read, so a file shorter than its
    // count promises gives fewer entries.
    for (unsigned i = 0; i < count && 12 + 4 * static_cast<LONG>(i) + 4 <= got; ++i) {
        const uint8_t* e = buffer + 12 + 4 * i;
        // Minutes, seconds and frames at 75 frames a second, less the 150 frames that lie before
        // sector 0. The time 00:06:10 gives 6 * 75 + 10 - 150 = 310.
        const long lsn = (static_cast<long>(bcd(e[1])) * 60 + bcd(e[2])) * 75 + bcd(e[3]) - 150;
        if (i) out += ", ";
        out += "{\"track\": " + Num(bcd(e[0])) + ", \"start_sector\": " + Num(lsn) + "}";
    }
    return out;
}

// The field is 16 bytes long and need not end in a NUL, so it is copied by length, then cut at the
// first NUL and stripped of the spaces that pad it.
std::string AlbumOf(const uint8_t* info) {
    std::string album(reinterpret_cast<const char*>(info + 10), 16);
    album.resize(std::strlen(album.c_str()));
    while (!album.empty() && album.back() == ' ') album.pop_back();
    return album;
}

// The segment play items of INFO: their kind from the content byte, their length from the file.
std::string SegmentsJson(char letter, const DiscIdentity& id) {
    const unsigned count = std::min<unsigned>((id.info[54] << 8) | id.info[55], 1980);
    std::string out;
    // Both the stated count and the bytes really read bound the loop, so a short INFO file gives
    // no segments made up from the zeroed rest of the buffer.
    for (unsigned i = 0; i < count && 56 + static_cast<LONG>(i) < id.info_bytes; ++i) {
        const uint8_t content = id.info[56 + i];
        // Bits 2 to 4 tell the picture, bit 5 the continuation. 0x2C gives (0x2C >> 2) & 7 = 3,
        // motion, with the continuation set; 0x04 gives 1, a still.
        const unsigned video = (content >> 2) & 7;
        const char* kind = video == 3 || video == 7 ? "motion" : video == 0 ? "none" : "still";
        char name[64];
        wsprintf(name, id.svcd ? "%c:\\SEGMENT\\ITEM%04d.MPG" : "%c:\\SEGMENT\\ITEM%04d.DAT", letter, i + 1);
        plat::DiscFileInfo file;
        // A segment whose file is not found keeps its entry with 0 sectors, so the numbering has
        // no gaps.
        const long sectors = plat::find_disc_file(name, file) == plat::CdStatus::ok ? static_cast<long>(file.sector_count) : 0;
        if (i) out += ", ";
        out += "{\"number\": " + Num(i + 1) + ", \"kind\": \"" + kind + "\", \"continuation\": " +
               ((content & 0x20) ? "true" : "false") + ", \"sectors\": " + Num(sectors) + "}";
    }
    return out;
}

std::string TracksJson(uint8_t drive) {
    plat::TrackRange range;
    std::string out;
    if (plat::drive_track_range(drive, range) != plat::CdStatus::ok) return out;
    for (int t = range.first; t <= range.last; ++t) {
        plat::TrackInfo info;
        if (plat::drive_track_info(drive, t, info) != plat::CdStatus::ok) continue;
        const char* mode = "audio";
        if (info.control & plat::kControlData) {
            mode = "data";
            uint8_t raw[plat::kRawSectorBytes];
            if (plat::drive_read_raw_sector(drive, info.start_lsn, raw) == plat::CdStatus::ok) {
                // Byte 15 of a raw data sector, after 12 sync and 3 address bytes, is its mode. If
                // the sector cannot be read, or the byte is neither 1 nor 2, the track stays plain
                // "data".
                if (raw[15] == 2) mode = "mode2";
                else if (raw[15] == 1) mode = "mode1";
            }
        }
        if (t != range.first) out += ", ";
        out += "{\"number\": " + Num(t) + ", \"start_sector\": " + Num(info.start_lsn) + ", \"length\": " +
               Num(info.length_sectors) + ", \"mode\": \"" + mode + "\"}";
    }
    return out;
}

}  // namespace

std::string NoPlaybackControlReason(uint8_t drive) {
    DiscIdentity id;
    const char letter = static_cast<char>('A' + drive);
    // Only a recognised Super Video CD is judged by its own files; any other disc, an unrecognised
    // one included, goes through the Video CD tests.
    if (Identify(letter, id) && id.svcd) return SvcdRejectReason(letter, id);
    return RejectReason(drive);
}

int RunDiscInfo(const char* source) {
    if (!source || !*source) {
        std::fputs("vornet: --disc-info needs a disc image or a CD-ROM device\n", stderr);
        return 1;
    }
    const plat::MountResult mounted = plat::mount_source(source);
    if (!mounted) {
        std::fprintf(stderr, "vornet: %s\n", mounted.error.c_str());
        return 1;
    }
    if (!mounted.note.empty()) std::fprintf(stderr, "vornet: %s\n", mounted.note.c_str());
    // From here on each return has to be preceded by ExitDiscAccess.
    InitDiscAccess();
    const uint8_t drive = static_cast<uint8_t>(mounted.drive);
    const char letter = static_cast<char>('A' + drive);
    const std::string shown = plat::printable(source);
    DiscIdentity id;
    char album[17];
    // Only 1 counts as playback control. The catalogue's globals (Album_ID, Entry_Table,
    // Offset_Multiplier) are used below in that case alone.
    const bool pbc = FindVCDDrive(drive, album) == 1;
    // A disc without playback control is still reported as long as Identify knows its kind; an
    // unrecognised one ends here with 2.
    if (!pbc && !Identify(letter, id)) {
        const std::string why = RejectReason(drive);
        std::fprintf(stderr, "vornet: %s: %s\n", shown.c_str(), why.c_str());
        ExitDiscAccess();
        return 2;
    }
    // The condition above stops early when `pbc` is true, so on that path Identify has not run yet
    // and `id.info` is still unfilled.
    if (pbc) Identify(letter, id);
    std::string no_pbc_reason;
    if (!pbc) no_pbc_reason = id.svcd ? SvcdRejectReason(letter, id) : RejectReason(drive);
    const uint8_t* info = id.info;

    std::string out = "{\"drive\": \"" + std::string(1, letter) + "\", \"kind\": \"" + id.kind +
                      "\", \"playback_control\": " + (pbc ? "true" : "false");
    if (!pbc) out += ", \"no_playback_control\": " + Quote(no_pbc_reason.c_str());
    // Fields of several bytes are stored high byte first. The restriction is the two bits above
    // the lowest one of byte 43, so 0x06 gives 3. Album and multiplier come from the catalogue
    // when it took the disc, else straight from INFO.
    out += ", \"album_id\": " + Quote(pbc ? Album_ID : AlbumOf(info).c_str()) + ", \"version\": " + Num(info[8]) +
           ", \"profile\": " + Num(info[9]) + ", \"volume_count\": " + Num((info[26] << 8) | info[27]) +
           ", \"volume_number\": " + Num((info[28] << 8) | info[29]) + ", \"restriction\": " + Num((info[43] >> 1) & 3) +
           ", \"psd_size\": " + Num(static_cast<long>((static_cast<uint32_t>(info[44]) << 24) | (info[45] << 16) |
                                                      (info[46] << 8) | info[47])) +
           ", \"highest_list_id\": " + Num((info[52] << 8) | info[53]) +
           ", \"offset_multiplier\": " + Num(pbc ? Offset_Multiplier : info[51]) + ", \"psd_file\": " +
           Quote(!pbc ? "" : Disc_Is_SVCD ? "\\SVCD\\PSD.SVD" : PSD_Extended ? "\\EXT\\PSD_X.VCD" : "\\VCD\\PSD.VCD") +
           ",\n \"tracks\": [" + TracksJson(drive) + "],\n \"segments\": [" + SegmentsJson(letter, id) +
           "],\n \"entries\": [";
    if (pbc) {
        for (uint16_t i = 0; i < Entry_Count; ++i) {
            if (i) out += ", ";
            out += "{\"track\": " + Num(Entry_Table[i].track) + ", \"start_sector\": " + Num(Entry_Table[i].start_sector) + "}";
        }
    } else {
        out += EntriesJson(letter, id.svcd);
    }
    out += "],\n \"lists\": [";

    Walk walk;
    std::deque<uint16_t> queue;
    // Without playback control the queue stays empty, and the arrays of lists and play items are
    // printed empty.
    if (pbc) queue.push_back(0);
    // Offset 0 is queued by hand and not through `follow`, so it is marked here; otherwise a link
    // back to the first list would print it a second time.
    std::set<uint16_t> seen{0};
    bool first = true;
    while (!queue.empty()) {
        const uint16_t offset = queue.front();
        queue.pop_front();
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += ListJson(offset, walk, queue, seen);
    }
    out += "],\n \"play_items\": [";
    first = true;
    for (uint16_t n : walk.items) {
        // Each number is resolved into the same shared record, so its fields are written out
        // before the next round replaces them.
        GetPlayItemFile(&PlayItemFile, n);
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += "{\"number\": " + Num(n) + ", \"path\": " + Quote(PlayItemFile.path) + ", \"kind\": " +
               Num(PlayItemFile.kind) + ", \"start_sector\": " + Num(PlayItemFile.start_sector) + ", \"track\": " +
               Num(PlayItemFile.track) + "}";
    }
    out += "]" + SetJson(source) + "}\n";
    // Written in one piece at the end, so the error returns above leave standard output empty.
    std::fputs(out.c_str(), stdout);
    ExitDiscAccess();
    return 0;
}

bool IsDiscImageName(const char* path) {
    if (!path) return false;
    const char* dot = std::strrchr(path, '.');
    // A slash after the last dot means that the dot belongs to a directory: "/discs.iso/readme"
    // has no extension.
    if (!dot || std::strchr(dot, '/')) return false;
    char ext[8] = {};
    // The lower-case copy lets "Disc.ISO" match. At most six characters are copied, which leaves
    // the buffer NUL-ended, and a longer ending such as ".isox" still differs from each name in
    // the list.
    for (int i = 0; i < 6 && dot[i]; ++i) ext[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(dot[i])));
    for (const char* e : {".cue", ".bin", ".img", ".toc", ".nrg", ".ccd", ".mds", ".mdf", ".iso"})
        if (std::strcmp(ext, e) == 0 && dot[std::strlen(e)] == 0) return true;
    return false;
}

int16_t MountDiscImage(const char* path, char* error, std::size_t capacity) {
    // Written to even when the mount succeeds, so `error` has to be a real buffer of at least one
    // byte.
    error[0] = 0;
    int drive = -1;
    // The path is compared both with the name a drive was mounted under and with its image file,
    // so either spelling finds the existing letter.
    for (int d : plat::cd_drives())
        if (plat::drive_source_name(d) == path || plat::drive_image_path(d) == path) drive = d;
    if (drive < 0) {
        const plat::MountResult r = plat::mount_source(path);
        plat::take_mount_failures();  // shown here, not again later
        if (!r) {
            std::snprintf(error, capacity, "%s", r.error.c_str());
            return -1;
        }
        drive = r.drive;
        if (!r.note.empty()) std::fprintf(stderr, "vornet: %s\n", r.note.c_str());
        // The CD-ROM layer learns of the new letter.
        ScanCDROMDrives();
    }
    // Done for an image that was mounted before as well, so opening it again moves it to the front
    // of the searches.
    plat::set_preferred_drive(drive);
    return static_cast<int16_t>(drive);
}

int16_t CheckVideoCDDisc(uint8_t drive, char* why, std::size_t capacity) {
    why[0] = 0;
    const char letter = static_cast<char>('A' + drive);
    DiscIdentity id;
    // Identify runs only when the raw test passed or does not apply. Its answer is enough: a disc
    // of a known kind is accepted whatever its lists are like.
    if ((Is_WinNT || plat::drive_skips_raw_test(drive) || CheckVCDDisc(drive) > 0) && Identify(letter, id)) return 1;
    std::snprintf(why, capacity, "%s: %s", plat::printable(plat::drive_source_name(drive)).c_str(),
                  RejectReason(drive).c_str());
    return 0;
}

int16_t NoVideoCDReason(char* text, std::size_t capacity) {
    text[0] = 0;
    // The failures are taken, not just looked at, so they are not told again on the next call; of
    // several, the first is shown.
    const std::vector<std::string> failed = plat::take_mount_failures();
    if (!failed.empty()) {
        std::snprintf(text, capacity, "%s", failed.front().c_str());
        return 1;
    }
    // An image that is in a drive but holds no Video CD (a real drive without one says nothing).
    for (int d : plat::drives_in_search_order()) {
        if (!plat::is_cd_drive(d) || plat::drive_source_name(d).rfind("/dev/", 0) == 0) continue;
        // CheckVideoCDDisc has already put its reason into `text`, so the first image refused
        // supplies the line.
        if (!CheckVideoCDDisc(static_cast<uint8_t>(d), text, capacity)) return 1;
    }
    text[0] = 0;
    return 0;
}
