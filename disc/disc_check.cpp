// The disc check's mapping and report. The sectors are read and judged by the platform; here
// each damaged place is set against the disc's files (the ISO 9660 directory), the catalogue's
// tracks, entries and segments, and the lists reachable from the first one, read with the same
// routines the walk uses (FindVCDDrive, GetItemInfo).
#include "disc/disc_check.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "disc/disc.h"
#include "disc/disc_info.h"
#include "platform/cdrom.h"
#include "platform/sectorcheck.h"
#include "platform/text_safety.h"
#include "platform/i18n.h"

namespace sc = plat::sectorcheck;

namespace {

// Damage found this far from a pack with a clock is placed by the nearest one; farther, no time.
constexpr int32_t kClockSearchSectors = 150;
// Sectors 0 to 15 of the file system are its system area, which a Video CD leaves empty.
constexpr int32_t kSystemAreaEnd = 16;

// A run of damaged sectors with consecutive numbers, first and last both included. MapDamage fills
// it; PlaceLine and PlaceJson turn it into text.
struct Place {
    int32_t first = 0, last = 0;
    uint32_t faults = 0;
    // Starts true because MapDamage ands each sector's flag into it: one sector that cannot be
    // corrected makes the whole place uncorrectable.
    bool correctable = true;
    bool picture = false, sound = false;
    // Points into a vector local to MapDamage, which copies the path out and sets this back to
    // null before the vector is gone.
    const sc::DiscFileExtent* file = nullptr;  // while mapping only
    std::string path;                  // of the file; "" outside every file
    // Order matters: the track or segment comes first and the track's entries follow, and the time
    // in seconds belongs to the first one.
    std::vector<uint16_t> items;       // play item numbers that play the place
    std::vector<uint16_t> lists;       // offsets of the lists that play one of them
    std::string spoils;                // "tables", "picture", "sound", "picture and sound", "nothing"
    double seconds = -1;               // into the first item; -1 unknown
};

// The offset is the one GetItemInfo takes, with 0 for the first list. A selection list has one
// item here, a play list as many as it names.
struct ListItems {
    uint16_t offset;
    std::vector<uint16_t> items;
};

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Every list reachable from the first one, each once, with the play items it plays.
std::vector<ListItems> ReachableLists() {
    // Without an open PSD file there are no lists to follow, and places are then reported without
    // any.
    std::vector<ListItems> out;
    if (!PSD_File) return out;
    // Breadth first from offset 0. An offset enters the seen set when it is queued, not when it is
    // read, so lists that link back to each other are still read once and the walk ends.
    std::deque<uint16_t> queue{0};
    std::set<uint16_t> seen{0};
    // Link values 0xFFFD to 0xFFFF are not followed as offsets.
    auto follow = [&](uint16_t link) {
        if (link < 0xFFFD && seen.insert(link).second) queue.push_back(link);
    };
    while (!queue.empty() && out.size() < 0x10000) {
        const uint16_t offset = queue.front();
        queue.pop_front();
        PSDRecord record;
        std::memset(&record, 0, sizeof record);
        // An unreadable offset or an end list adds neither items nor links, and the walk goes on
        // with the rest of the queue.
        if (!GetItemInfo(&record, offset) || Last_PSD.type == PSD_END_LIST) continue;
        ListItems list{offset, {}};
        follow(record.previous_offset);
        follow(record.next_offset);
        follow(record.return_offset);
        // Item_Table means two things: in a play list it holds play item numbers, otherwise the
        // offsets of the lists that the selections lead to. The second kind must be followed and
        // must not land in the items.
        if (record.type == PSD_PLAY_LIST) {
            for (uint16_t i = 0; i < record.item_num; ++i) list.items.push_back(Item_Table[i].item);
        } else {
            list.items.push_back(record.psd.sl.play_item_no);
            // The default and time-out links count as reachable as well, so a list that is entered
            // without any key press is found too.
            follow(record.psd.sl.default_offset);
            follow(record.psd.sl.time_out_offset);
            std::vector<uint16_t> selections;
            for (uint16_t i = 0; i < record.item_num; ++i) selections.push_back(Item_Table[i].item);
            for (uint16_t s : selections) follow(s);
        }
        out.push_back(std::move(list));
    }
    return out;
}

// The file a sector lies in: the smallest that holds it (a file before its directory).
const sc::DiscFileExtent* FileAt(const std::vector<sc::DiscFileExtent>& files, int32_t lsn) {
    // Stays null when no file holds the sector, which MapDamage takes as outside every file.
    const sc::DiscFileExtent* best = nullptr;
    for (const sc::DiscFileExtent& f : files) {
        // A file with a sector count of 0 still holds its first sector: at first sector 300 it
        // matches 300 and nothing else. The sum is made in 64 bits so that a large count from the
        // disc cannot overflow it.
        if (lsn < f.first_lsn || lsn >= f.first_lsn + static_cast<int64_t>(std::max<uint32_t>(f.sector_count, 1))) continue;
        // A file beats a directory whatever their sizes. Between two of the same kind the smaller
        // wins, and on a tie the earlier one in the vector stays.
        if (!best || (best->directory && !f.directory) || (best->directory == f.directory && f.sector_count < best->sector_count))
            best = &f;
    }
    return best;
}

// "\MPEGAV\AVSEQ03.DAT" -> 3 when the path is NAME followed by digits and the extension.
int NumberAfter(const std::string& path, const char* prefix) {
    // The match is case-sensitive and starts at the beginning of the path. Reading ends at the
    // first character that is not a digit; without a digit the result is -1, so a real 0 can be
    // told from no match.
    const std::size_t n = std::strlen(prefix);
    if (path.compare(0, n, prefix) != 0) return -1;
    int v = 0, digits = 0;
    for (std::size_t i = n; i < path.size() && path[i] >= '0' && path[i] <= '9'; ++i, ++digits) v = v * 10 + (path[i] - '0');
    return digits ? v : -1;
}

// The play items that play a sector of `file` (a track and the entries before the sector in it,
// or a segment item), and the sector each starts at.
void ItemsOf(const sc::DiscFileExtent& file, int32_t lsn, std::vector<uint16_t>& items, int32_t& item_start) {
    // Each name is tried only if the one before gave -1. A file that matches none of these, nor
    // the segment name below, leaves the items empty.
    int nn = NumberAfter(file.path, "\\MPEGAV\\AVSEQ");
    if (nn < 0) nn = NumberAfter(file.path, "\\MPEGAV\\MUSIC");
    if (nn < 0) nn = NumberAfter(file.path, "\\MPEG2\\AVSEQ");
    // The start of the file, even when an entry inside it is among the items, so the time is
    // measured from the track or segment.
    item_start = file.first_lsn;
    // The file number is one less than the track number: AVSEQ03 is track 4. The range 1 to 98
    // keeps the track within 2 to 99.
    if (nn >= 1 && nn <= 98) {
        const uint16_t track = static_cast<uint16_t>(nn + 1);
        items.push_back(track);
        // Entry e is play item 100 + e, so the first in the table is 100. Each entry of this track
        // at or before the sector is added, since playing on from any of them reaches the damage.
        for (uint16_t e = 0; e < Entry_Count; ++e)
            if (Entry_Table[e].track == track && Entry_Table[e].start_sector <= lsn) items.push_back(static_cast<uint16_t>(100 + e));
        return;
    }
    // Segment items are numbered from 1000: ITEM0001 gives 1000 and ITEM1980 gives 2979.
    const int segment = NumberAfter(file.path, "\\SEGMENT\\ITEM");
    if (segment >= 1 && segment <= 1980) items.push_back(static_cast<uint16_t>(999 + segment));
}

// The time of the damage in its item, from the clocks of the packs around it and at the start.
double TimeInItem(uint8_t drive, const std::set<int32_t>& damaged, int32_t first, int32_t last, int32_t item_start,
                  int32_t item_end) {
    // Walks from one sector in the given direction to the first clock it can read. Going forward
    // the stop sector is excluded, going back it is included. Damaged sectors are passed over,
    // since their clock may be spoilt, but they use up the search distance too.
    auto clock_near = [&](int32_t from, int step, int32_t stop) -> std::optional<double> {
        for (int32_t lsn = from, n = 0; (step > 0 ? lsn < stop : lsn >= stop) && n < kClockSearchSectors; lsn += step, ++n) {
            if (damaged.count(lsn)) continue;
            if (auto c = sc::pack_clock_at(drive, lsn)) return c;
        }
        return std::nullopt;
    };
    const std::optional<double> start = clock_near(item_start, 1, item_end);
    // The clock before the damage is preferred. If the damage begins at the item's first sector
    // this search has nowhere to go, and the clock after the damage is used instead.
    std::optional<double> at = clock_near(first - 1, -1, item_start);
    if (!at) at = clock_near(last + 1, 1, item_end);
    // A missing clock, or one lower than at the start, gives no usable difference, so the time is
    // unknown. With 0.5 at the start and 62.3 near the damage the result is 61.8.
    if (!start || !at || *at < *start) return -1;
    return *at - *start;
}

// Rounds to tenths before splitting, so that the carry reaches the minutes: 59.97 becomes 600
// tenths and prints 01:00.0, not 00:60.0. Minutes run on past an hour: 3725.5 prints 62:05.5. A
// negative time gives an empty string.
std::string Clock(double seconds) {
    if (seconds < 0) return "";
    const long tenths = std::lround(seconds * 10);
    char text[24];
    std::snprintf(text, sizeof text, "%02ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
    return text;
}

// Accepts null, so it can be asked about a place outside every file.
bool IsStreamFile(const sc::DiscFileExtent* f) { return f && !f->directory && f->form2; }

// Groups the damaged sectors into places (runs of neighbours in one file) and maps each.
std::vector<Place> MapDamage(uint8_t drive, const sc::ScanResult& scan) {
    const std::vector<sc::DiscFileExtent> files = sc::disc_file_extents(drive);
    const std::vector<ListItems> lists = ReachableLists();
    std::set<int32_t> damaged;
    for (const sc::DamagedSector& s : scan.damaged) damaged.insert(s.lsn);
    plat::TrackRange range;
    // Stays empty if the track range cannot be read, and a track whose details fail is left out.
    // Damage there is then judged by its file alone.
    std::vector<plat::TrackInfo> tracks;
    if (plat::drive_track_range(drive, range) == plat::CdStatus::ok)
        for (int t = range.first; t <= range.last; ++t) {
            plat::TrackInfo info;
            if (plat::drive_track_info(drive, t, info) == plat::CdStatus::ok) tracks.push_back(info);
        }
    // Returns the number of the audio track that holds the sector, or 0 for none. A track counts
    // as audio when its data control bit is clear.
    auto audio_track_at = [&](int32_t lsn) -> int {
        for (const plat::TrackInfo& t : tracks)
            if (!(t.control & plat::kControlData) && lsn >= t.start_lsn && lsn < t.start_lsn + t.length_sectors) return t.number;
        return 0;
    };
    // With no files this remains INT32_MAX, so any damage from sector 16 on outside the audio
    // tracks counts as damage to the tables.
    const int32_t first_file_lsn = [&] {
        int32_t low = INT32_MAX;
        for (const sc::DiscFileExtent& f : files) low = std::min(low, f.first_lsn);
        return low;
    }();

    std::vector<Place> places;
    for (const sc::DamagedSector& s : scan.damaged) {
        const sc::DiscFileExtent* file = FileAt(files, s.lsn);
        // Depends on the scan giving its sectors in ascending order. Damage at 500, 501 and 503
        // makes two places, 500-501 and 503. A run that crosses from one file into the next is
        // split at the border, so that each place has one file.
        if (places.empty() || places.back().last + 1 != s.lsn || places.back().file != file) {
            places.push_back(Place{});
            places.back().first = s.lsn;
            places.back().file = file;
        }
        Place& p = places.back();
        p.last = s.lsn;
        p.faults |= s.faults;
        p.correctable &= s.correctable;
        // The submode comes from the CD-ROM XA subheader, where 0x02 marks video and 0x04 audio.
        // Other kinds of sector leave both flags as they were.
        if (s.kind == sc::SectorKind::form2) {
            p.picture |= (s.submode & 0x02) != 0;
            p.sound |= (s.submode & 0x04) != 0;
        }
    }
    for (Place& p : places) {
        if (p.file) p.path = p.file->path;
        // Audio is tested before the file, and by the first sector alone. The track number serves
        // directly as the play item number.
        const int audio = audio_track_at(p.first);
        int32_t item_start = 0, item_end = 0;
        if (audio) {
            p.items.push_back(static_cast<uint16_t>(audio));
            p.spoils = "sound";
        } else if (IsStreamFile(p.file)) {
            ItemsOf(*p.file, p.first, p.items, item_start);
            // One past the file's last sector, which is how the clock search treats its stop when
            // going forward.
            item_end = p.file->first_lsn + static_cast<int32_t>(p.file->sector_count);
            if (!p.picture && !p.sound) p.picture = p.sound = true;  // no trustworthy subheader: either
            p.spoils = p.picture && p.sound ? "picture and sound" : p.picture ? "picture" : "sound";
            if (!p.items.empty()) {
                // An entry point starts later in its track: the time is counted from the track's start.
                p.seconds = TimeInItem(drive, damaged, p.first, p.last, item_start, item_end);
            }
        } else if (p.file || (p.first >= kSystemAreaEnd && p.first < first_file_lsn)) {
            // The file system and the catalogue: a menu or a list that will not work.
            p.spoils = "tables";
        } else {
            p.spoils = "nothing";  // the system area, or a gap between files (a track's pregap)
        }
        // A list is added once however many of its items are hit: the break leaves the item loop
        // and the next list is tried. The offsets stay in the order of the walk.
        for (const ListItems& l : lists)
            for (uint16_t item : l.items)
                if (std::find(p.items.begin(), p.items.end(), item) != p.items.end()) {
                    p.lists.push_back(l.offset);
                    break;
                }
        // The files vector dies when this function returns; the path copied above is what remains.
        p.file = nullptr;
    }
    return places;
}

// A disc's path for a line of text: its own backslashes, anything unprintable as "?".
std::string Shown(const std::string& path) {
    // Works byte by byte, so a two-byte character shows as two question marks. The JSON output
    // keeps such bytes as escapes through Quote instead.
    std::string out = path;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return out;
}

// Four hexadecimal digits: offset 26 is L001A. The JSON gives both this name and the plain decimal
// number.
std::string ListName(uint16_t offset) {
    char name[8];
    std::snprintf(name, sizeof name, "L%04X", offset);
    return name;
}

// Shared by the text and the JSON report, so both use the same wording.
std::string Summary(const sc::ScanResult& scan, const std::vector<Place>& places) {
    if (scan.damaged.empty()) return "clean";
    const std::size_t n = scan.damaged.size();
    return std::to_string(n) + (n == 1 ? " damaged sector in " : " damaged sectors in ") + std::to_string(places.size()) +
           (places.size() == 1 ? " place" : " places");
}

std::string PlaceLine(const Place& p, bool repairing) {
    std::string line = p.first == p.last ? "sector " + std::to_string(p.first)
                                         : "sectors " + std::to_string(p.first) + "-" + std::to_string(p.last);
    line += " (" + sc::fault_list(p.faults) + ")";
    // The path decides first. The later cases apply to places outside every file and follow the
    // same limits MapDamage used to choose what is spoilt.
    line += !p.path.empty()            ? ": " + Shown(p.path)
            : p.first < kSystemAreaEnd ? ": the ISO 9660 system area"
            : p.spoils == "tables"     ? ": the ISO 9660 volume descriptors and path tables"
                                       : ": outside any file";
    if (!p.items.empty()) {
        // The time is printed after the first item, to which it belongs. Items 4, 101 and 102 with
        // 61.8 seconds give "play item 4 at 01:01.8 (also 101, 102)".
        line += ", play item " + std::to_string(p.items.front());
        if (p.seconds >= 0) line += " at " + Clock(p.seconds);
        for (std::size_t i = 1; i < p.items.size(); ++i) line += (i == 1 ? " (also " : ", ") + std::to_string(p.items[i]);
        if (p.items.size() > 1) line += ")";
    }
    line += p.spoils == "tables" ? ": the disc's tables (a menu or list that will not work)"
            : p.spoils == "nothing" ? ": spoils nothing that plays"
            : p.spoils == "sound"   ? ": the sound breaks up there"
            : p.spoils == "picture" ? ": the picture breaks up there"
                                    : ": the picture and the sound break up there";
    if (!p.lists.empty()) {
        line += "; played by";
        for (std::size_t i = 0; i < p.lists.size(); ++i) line += (i ? ", " : " ") + ListName(p.lists[i]);
    }
    // What is said depends on the run: with a repair each place tells its outcome, without one a
    // correctable place gets a hint and an uncorrectable place gets nothing.
    if (repairing) line += p.correctable ? "; corrected in the copy" : "; NOT corrected";
    else if (p.correctable) line += "; the ECC can correct it (--repair)";
    return line;
}

// One JSON object on one line. An unknown time becomes null in both "time" and "seconds", not a
// negative number.
std::string PlaceJson(const Place& p) {
    std::string j = "{\"first_sector\": " + std::to_string(p.first) + ", \"last_sector\": " + std::to_string(p.last) +
                    ", \"sectors\": " + std::to_string(p.last - p.first + 1) + ", \"faults\": [";
    bool first = true;
    for (const sc::Fault f : sc::kAllFaults)
        if (p.faults & f) {
            j += std::string(first ? "" : ", ") + "\"" + sc::fault_name(f) + "\"";
            first = false;
        }
    j += "], \"file\": " + Quote(p.path) + ", \"spoils\": \"" + p.spoils + "\", \"items\": [";
    for (std::size_t i = 0; i < p.items.size(); ++i) j += (i ? ", " : "") + std::to_string(p.items[i]);
    j += "], \"time\": " + (p.seconds >= 0 ? Quote(Clock(p.seconds)) : std::string("null"));
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", p.seconds);
    j += std::string(", \"seconds\": ") + (p.seconds >= 0 ? seconds : "null") + ", \"lists\": [";
    // These decimal numbers are what ReadDamagedLists reads back, so the key's name and the plain
    // array of numbers must stay in step with it.
    for (std::size_t i = 0; i < p.lists.size(); ++i) j += (i ? ", " : "") + std::to_string(p.lists[i]);
    j += "], \"list_names\": [";
    for (std::size_t i = 0; i < p.lists.size(); ++i) j += (i ? ", " : "") + Quote(ListName(p.lists[i]));
    j += std::string("], \"correctable\": ") + (p.correctable ? "true" : "false") + "}";
    return j;
}

// A drive's average speed over the check, in multiples of a CD's 75 sectors a second.
double ReadSpeed(const sc::ScanResult& scan) {
    // 9000 sectors in 12 seconds are 750 a second, which is 10 times. A scan without measured time
    // gives 0 and avoids the division.
    return scan.seconds > 0 ? static_cast<double>(scan.sectors) / scan.seconds / 75.0 : 0;
}

// Mounts, identifies and reads the disc; the exit code when it ends here, else -1.
int OpenAndScan(const char* source, const char* repair, uint8_t& drive, std::string& kind, sc::ScanResult& scan) {
    const plat::MountResult mounted = plat::mount_source(source);
    if (!mounted) {
        std::fprintf(stderr, "vornet: %s\n", mounted.error.c_str());
        return 1;
    }
    InitDiscAccess();
    drive = static_cast<uint8_t>(mounted.drive);
    // Needs 17 bytes, since FindVCDDrive copies the whole Album_ID with its final zero. When it
    // fails PSD_File is 0, so the places are mapped without lists.
    char album[17];
    FindVCDDrive(drive, album);  // the catalogue, for the entries and lists; a disc without one is still checked
    kind = VideoCDKind(drive);
    if (kind.empty()) {
        std::fprintf(stderr, "vornet: %s: %s\n", plat::printable(source).c_str(), NotAVideoCDReason(drive).c_str());
        return 2;
    }
    sc::ScanOptions options;
    options.progress = true;
    // Left unset without a repair request, because building a string from a null pointer is
    // undefined.
    if (repair) options.repair_path = repair;
    std::string error;
    if (sc::scan_disc(drive, options, scan, error) != plat::CdStatus::ok) {
        std::fprintf(stderr, "vornet: %s: %s\n", plat::printable(source).c_str(), plat::printable(error).c_str());
        return 1;
    }
    return -1;
}

}  // namespace

// Returns 0 for no damage, 1 when the source is missing or cannot be opened or read, 2 when it is
// not a Video CD and 3 when damage was found.
int RunDiscCheck(const DiscCheckRequest& request) {
    if (!request.source || !*request.source) {
        std::fprintf(stderr, "vornet: %s\n", _("--check needs a disc image or a CD-ROM device"));
        return 1;
    }
    uint8_t drive = 0;
    std::string kind;
    sc::ScanResult scan;
    const int early = OpenAndScan(request.source, request.repair, drive, kind, scan);
    if (early >= 0) {
        ExitDiscAccess();
        return early;
    }
    // Reads the drive and the open PSD file again, so it has to come before ExitDiscAccess.
    const std::vector<Place> places = MapDamage(drive, scan);
    const bool repairing = request.repair != nullptr;
    std::string out;
    if (request.json) {
        out = "{\"source\": " + Quote(request.source) + ", \"kind\": \"" + kind + "\", \"sectors\": " +
              std::to_string(scan.sectors) + ", \"damaged_sectors\": " + std::to_string(scan.damaged.size()) +
              ", \"places_count\": " + std::to_string(places.size()) + ", \"summary\": " + Quote(Summary(scan, places)) +
              ", \"codes_checked\": " + (scan.codes_kept ? "true" : "false") + ", \"seconds\": " +
              std::to_string(scan.seconds) + ", \"device\": " + (scan.device ? "true" : "false");
        // The speed is reported for a real device and left out for an image, so a reader of the
        // JSON must treat the key as optional.
        if (scan.device) out += ", \"read_speed\": " + std::to_string(ReadSpeed(scan));
        out += ",\n \"places\": [";
        for (std::size_t i = 0; i < places.size(); ++i) out += (i ? ",\n  " : "\n  ") + PlaceJson(places[i]);
        out += "]";
        if (repairing) {
            out += ",\n \"repair\": {\"cue\": " + Quote(scan.repair_cue) + ", \"bin\": " + Quote(scan.repair_bin) +
                   ", \"corrected\": " + std::to_string(scan.corrected) + ", \"not_corrected\": [";
            bool first = true;
            // Lists the single sectors that stay damaged in the copy, while the "correctable" flag
            // above speaks for a whole place.
            for (const sc::DamagedSector& s : scan.damaged)
                if (!s.correctable) {
                    out += (first ? "" : ", ") + std::to_string(s.lsn);
                    first = false;
                }
            out += "]}";
        }
        out += "}\n";
    } else {
        out = plat::printable(request.source) + ": " + Summary(scan, places) + "\n";
        for (const Place& p : places) out += "  " + PlaceLine(p, repairing) + "\n";
        if (scan.device) {
            char speed[64];
            std::snprintf(speed, sizeof speed, "  read at %.1fx (%.0f sectors a second)\n", ReadSpeed(scan),
                          ReadSpeed(scan) * 75);
            out += speed;
        }
        if (!scan.codes_kept) out += "  (the image keeps only user data: its sectors were checked for readability alone)\n";
        if (repairing) {
            // The subtraction is unsigned and relies on the scan never counting more corrected
            // sectors than damaged ones.
            const std::size_t left = scan.damaged.size() - static_cast<std::size_t>(scan.corrected);
            out += "corrected copy: " + plat::printable(scan.repair_cue) + " (" + std::to_string(scan.corrected) +
                   " sectors corrected, " + std::to_string(left) + " could not be)\n";
        }
    }
    // The report goes to stdout in one piece and the error messages go to stderr, so the JSON can
    // be piped without other text in it.
    std::fputs(out.c_str(), stdout);
    ExitDiscAccess();
    // Damage gives 3 even if a repair corrected all of it, since the code speaks of the source and
    // not of the copy.
    return scan.damaged.empty() ? 0 : 3;
}

// Scans a drive that is already mounted. The caller must have read its catalogue first, for
// without an open PSD file the damage maps to no lists. Offsets are added to what the set already
// holds.
bool CheckDamagedLists(uint8_t drive, std::set<uint16_t>& lists, std::string& error) {
    sc::ScanResult scan;
    sc::ScanOptions options;
    options.progress = true;
    if (sc::scan_disc(drive, options, scan, error) != plat::CdStatus::ok) return false;
    for (const Place& p : MapDamage(drive, scan)) lists.insert(p.lists.begin(), p.lists.end());
    return true;
}

// Takes the lists from a saved JSON report instead of a new scan. It searches the text for the
// keys and does not parse JSON as a whole. When it returns false, the set may already hold offsets
// read before the error.
bool ReadDamagedLists(const char* json_path, std::set<uint16_t>& lists, std::string& error) {
    FILE* f = std::fopen(json_path, "rb");
    if (!f) {
        error = plat::fill(_("{}: cannot be read"), plat::printable(json_path));
        return false;
    }
    std::string text;
    char buffer[65536];
    // Stops once 64 MiB are held; anything after that is not looked at.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < (64u << 20);) text.append(buffer, n);
    std::fclose(f);
    // The key is written even when there is no damage, so a report with an empty array passes and
    // adds no lists.
    if (text.find("\"places\"") == std::string::npos) {
        error = plat::fill(_("{}: not what vornet --check --json writes (no \"places\")"), plat::printable(json_path));
        return false;
    }
    // Every "lists": [n, ...] of the places; numbers only, each a list offset.
    for (std::size_t at = text.find("\"lists\""); at != std::string::npos; at = text.find("\"lists\"", at + 1)) {
        std::size_t i = text.find('[', at);
        const std::size_t end = text.find(']', at);
        // A key without a bracket pair after it ends the search without an error, and what was
        // read so far is kept.
        if (i == std::string::npos || end == std::string::npos || i > end) break;
        // Here -1 means no number has begun. For "26, 300]" the value goes 2, 26, is stored at the
        // comma, returns to -1, and 300 is stored at the closing bracket, which is why the loop
        // includes the end position. An empty array stores nothing.
        long value = -1;
        for (++i; i <= end; ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') value = (value < 0 ? 0 : value * 10) + (c - '0');
            else {
                // Values from 0xFFFD to 0xFFFF are passed over without an error, as the walk in
                // ReachableLists never takes them for offsets.
                if (value >= 0 && value < 0xFFFD) lists.insert(static_cast<uint16_t>(value));
                // Separators reset the value; anything else, such as a minus sign or a letter,
                // makes it -2 and rejects the file.
                value = c == ',' || c == ' ' || c == ']' || c == '\n' ? -1 : -2;
                if (value == -2) {
                    error = plat::fill(_("{}: a list offset that is not a number"), plat::printable(json_path));
                    return false;
                }
            }
            // Tested after each digit, so the value never grows past 655359 and a long row of
            // digits cannot overflow it.
            if (value > 0xFFFF) {
                error = plat::fill(_("{}: a list offset past 65535"), plat::printable(json_path));
                return false;
            }
        }
    }
    return true;
}
