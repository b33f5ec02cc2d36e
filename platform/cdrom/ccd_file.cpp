// A CloneCD image as an image layout. The .ccd is a text table of the disc's TOC entries (one
// [Entry N] section per entry, Point 1..99 a track, Point 0xA2 the lead-out); the .img beside it
// holds every sector from the disc's first to the lead-out as 2352 raw bytes, later tracks'
// pregaps included. The .sub (subchannel data) is not needed to play the disc.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/cdrom/image_layout.h"

namespace plat {
namespace {

// The largest table that read_ccd_layout() asks read_image_text() to take.
constexpr std::size_t kMaxTable = 256 * 1024;
// Minute:second:frame addresses count from 150 sectors (two seconds at 75 a second) before sector
// 0, so this is subtracted from them.
constexpr std::int64_t kLeadInSectors = 150;

// The casts to unsigned char matter: isspace() is undefined for the negative values a plain char
// can have. The result is a copy, so it outlives the text the view points into.
std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// CloneCD writes decimal numbers, and the points in hex ("0xa0").
bool parse_number(const std::string& text, std::int64_t& out) {
    // Twelve characters at most keep the value far inside 64 bits, so strtoll() cannot overflow
    // here, nor can the address arithmetic done later on minutes and seconds.
    if (text.empty() || text.size() > 12) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // The base is given outright, so a leading zero does not mean octal: "010" reads as 10. `out`
    // is written even when the text turns out not to be a number; callers must go by the result.
    out = std::strtoll(begin, &end, hex ? 16 : 10);
    // The whole text must have been used: "12x" stops at the x and fails, and so does a bare "0x",
    // which is read as decimal and stops after the 0.
    return end == begin + text.size();
}

// One [Entry N] section as read. The -1 defaults mark values the section did not give, which
// read_ccd_layout() checks for; session and ADR default to 1, so a table that leaves them out
// still passes.
struct CcdEntry {
    std::int64_t session = 1, point = -1, adr = 1, control = 0;
    std::int64_t plba = 0, pmin = -1, psec = -1, pframe = -1;
    // PLBA needs a flag of its own because negative values are legitimate there (sectors before
    // sector 0), so no number could stand for "not given".
    bool have_plba = false;
    int line = 0;
};

// What parse_table() gathers. Entries stay in file order and are not yet checked against each
// other.
struct CcdTable {
    bool signed_clonecd = false;
    std::int64_t sessions = 1, scrambled = 0;
    std::vector<CcdEntry> entries;
};

// Goes through the text line by line, remembering the section it is in, since a key means
// something only within its section. Only syntax is judged here; whether the values make a disc is
// left to read_ccd_layout(). On failure `error` names the line where one is to blame, and `table`
// may be half filled.
bool parse_table(const std::string& text, CcdTable& table, std::string& error) {
    std::string section;
    std::size_t at = 0;
    // Skips a UTF-8 byte order mark. Left in, it would hide the '[' of the first line, the
    // [CloneCD] section would go unseen and the whole table would be refused.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
    int line_number = 0;
    // The last line may lack its newline: `eol` is then the text's end and `at` goes one past it,
    // which ends the loop.
    while (at <= text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = trim(std::string_view(text).substr(at, eol - at));
        at = eol + 1;
        ++line_number;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(line_number);
        // The text can hold NUL bytes, as a binary file would; it is refused here.
        if (line.find('\0') != std::string::npos) {
            error = where + " is not text";
            return false;
        }
        if (line.front() == '[') {
            // A lone "[" ends here too, so the substr() below has at least two characters to work
            // on.
            if (line.back() != ']') {
                error = where + ": a section name without its closing ]";
                return false;
            }
            section = lower(trim(std::string_view(line).substr(1, line.size() - 2)));
            if (section == "clonecd") table.signed_clonecd = true;
            if (section.rfind("entry", 0) == 0) {
                std::int64_t n = 0;
                // The number must be readable but is not kept: entries are told apart by their
                // Point, not by N.
                if (!parse_number(trim(section.substr(5)), n)) {
                    error = where + ": \"" + printable(line) + "\" is not an entry number";
                    return false;
                }
                if (table.entries.size() >= 400) {
                    error = "more than 400 entries";
                    return false;
                }
                table.entries.push_back(CcdEntry{});
                table.entries.back().line = line_number;
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;  // a line CloneCD never writes: as other readers do, passed over
        const std::string key = lower(trim(std::string_view(line).substr(0, eq)));
        const std::string value = trim(std::string_view(line).substr(eq + 1));
        auto number = [&](std::int64_t& out) {
            if (parse_number(value, out)) return true;
            error = where + ": \"" + printable(line) + "\" is not a number";
            return false;
        };
        if (section == "disc") {
            if (key == "sessions" && !number(table.sessions)) return false;
            if (key == "datatracksscrambled" && !number(table.scrambled)) return false;
        } else if (section.rfind("entry", 0) == 0 && !table.entries.empty()) {
            CcdEntry& e = table.entries.back();
            // Picks the field the key belongs to; null for an unknown key, whose value is then not
            // even parsed. A key repeated in one section overwrites the earlier value.
            std::int64_t* field = key == "session" ? &e.session
                                  : key == "point"  ? &e.point
                                  : key == "adr"    ? &e.adr
                                  : key == "control" ? &e.control
                                  : key == "plba"   ? &e.plba
                                  : key == "pmin"   ? &e.pmin
                                  : key == "psec"   ? &e.psec
                                  : key == "pframe" ? &e.pframe
                                                    : nullptr;
            if (field != nullptr && !number(*field)) return false;
            // Reached only once the value has parsed, so the flag never vouches for an unread
            // number.
            if (key == "plba") e.have_plba = true;
        }
        // [CloneCD] Version, [Session N], [TRACK N] (MODE, INDEX: the entries say the same), [CDText]:
        // nothing the layout needs.
    }
    return true;
}

// Without a slash find_last_of() gives npos, and npos + 1 wraps to 0: the whole path is the name.
std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

// Finds the file beside `path` with the same stem and the extension `ext`. Exact names are tried
// first, then a case-blind search of the folder. A path comes back even when nothing is found, so
// the caller must still open it and handle failure.
std::string file_of_same_name(const std::string& path, const std::string& ext) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/discs.old/film" has no extension and is
    // kept whole.
    const std::string stem =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
    std::string upper = ext, low = ext;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // An image named in capitals (DISC.CCD) is likely to have its files so too.
    const bool capitals = !path.empty() && std::isupper(static_cast<unsigned char>(path.back()));
    // For DISC.CCD and ".img" the order is DISC.IMG, then DISC.img; for disc.ccd it is the
    // reverse. The extension as given comes last, for one in mixed case.
    for (const std::string& e : {capitals ? upper : low, capitals ? low : upper, ext}) {
        struct stat st {};
        if (::stat((stem + e).c_str(), &st) == 0) return stem + e;
    }
    // A name in another case altogether (Disc.ccd beside DISC.img): the one file of the folder
    // that matches without regard to case.
    const std::string want = lower(stem.substr(stem.find_last_of('/') + 1) + ext);
    std::string found;
    int matches = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(directory_of(path), ec)) {
        if (lower(entry.path().filename().string()) != want) continue;
        found = entry.path().string();
        ++matches;
    }
    // With two or more matches there is no telling which is meant, so none is taken.
    if (matches == 1) return found;
    // The likeliest name, so that the caller's message about the file it cannot open has one to
    // show.
    return stem + (capitals ? upper : low);
}

// Parses the table, picks out tracks and lead-out, compares them with the size of the sector file,
// then builds tracks and extents. `layout` is left alone until the lead-out is verified, but a
// later failure can leave it partly filled: use it only when this returns true.
bool read_ccd_layout(const std::string& ccd_path, ImageLayout& layout, std::string& error) {
    std::string text, why;
    if (!read_image_text(ccd_path, kMaxTable, text, why)) {
        error = "the table " + why;
        return false;
    }
    auto fail = [&](const std::string& reason) {
        error = "bad CloneCD table: " + reason;
        return false;
    };
    CcdTable table;
    if (!parse_table(text, table, why)) return fail(why);
    if (!table.signed_clonecd) return fail("no [CloneCD] section: this is not a CloneCD table");
    if (table.sessions > 1) return fail("the disc has " + std::to_string(table.sessions) + " sessions (only one is supported)");
    if (table.scrambled != 0) return fail("its data tracks are stored scrambled, which is not supported");

    // Sorted by track number, so entries may stand in any order in the file. The pointers lead
    // into table.entries, which must not grow from here on.
    std::map<int, const CcdEntry*> tracks;
    const CcdEntry* lead_out = nullptr;
    for (const CcdEntry& e : table.entries) {
        const std::string which = "the entry of line " + std::to_string(e.line);
        // Checked for each entry as well, since the session count in [Disc] may be absent or
        // disagree with the entries.
        if (e.session != 1) return fail("an entry of session " + std::to_string(e.session) + " (only one session is supported)");
        if (e.point < 0) return fail(which + " has no Point");
        if (!e.have_plba && (e.pmin < 0 || e.psec < 0 || e.pframe < 0)) return fail(which + " has no address (PLBA)");
        if (e.adr != 1) continue;  // not a track's position (ADR 5: multisession pointers)
        if (e.point >= 1 && e.point <= 99) {
            if (!tracks.emplace(static_cast<int>(e.point), &e).second)
                return fail("track " + std::to_string(e.point) + " is listed twice");
        } else if (e.point == 0xA2) {
            lead_out = &e;
        }
    }
    if (tracks.empty()) return fail("no track in its table of contents");
    auto address = [](const CcdEntry& e) {
        // PLBA wins when both are there. Otherwise 00:02:00 gives (0 * 60 + 2) * 75 + 0 - 150 =
        // sector 0.
        return e.have_plba ? e.plba : (e.pmin * 60 + e.psec) * 75 + e.pframe - kLeadInSectors;
    };

    const std::string img = file_of_same_name(ccd_path, ".img");
    std::uint64_t bytes = 0;
    {
        // Opened only to learn its size and that it can be read; the layout carries the path, not
        // this handle.
        const FileHandle fd = open_image_file(img, bytes, why);
        if (fd.get() < 0) return fail("its sector file " + printable(base_name(img)) + " " + why);
    }
    const std::int64_t img_sectors = static_cast<std::int64_t>(bytes / kRawSectorBytes);
    // Without a lead-out entry the disc ends where the sector file does, a partial sector at its
    // end not counted.
    const std::int64_t end = lead_out != nullptr ? address(*lead_out) : img_sectors;
    // This bound also makes the later casts to 32 bits lossless, as every track start must lie
    // below `end`.
    if (end <= 0 || end > 0x7FFFFFFF / 2) return fail("the lead-out is at a sector no disc has");
    // Only a file that is too short is refused; sectors past the lead-out are simply not mapped.
    if (end > img_sectors)
        return fail("its sector file " + printable(base_name(img)) + " holds " + std::to_string(img_sectors) +
                    " sectors, the table " + std::to_string(end));

    layout = ImageLayout{};
    layout.name = ccd_path;
    layout.files.push_back({img, base_name(img)});
    int expected = 1;
    std::int64_t previous = -1;
    for (const auto& [number, e] : tracks) {
        const std::string which = "track " + std::to_string(number);
        // The map is in ascending order, so a gap or a first track other than 1 shows up as a
        // mismatch here.
        if (number != expected) return fail("the tracks are not numbered 1, 2, 3, ... (" + which + " follows " +
                                            std::to_string(expected - 1) + ")");
        ++expected;
        const std::int64_t start = address(*e);
        if (start < 0 || start >= end) return fail(which + " starts outside the disc");
        // Strictly rising starts, all below `end`, guarantee that each length computed below is at
        // least one sector.
        if (start <= previous) return fail(which + " does not start after the track before it");
        previous = start;
        TrackInfo info;
        info.number = number;
        info.start_lsn = static_cast<std::int32_t>(start);
        // The table has the control bits as a plain nibble, TrackInfo in the upper one: 4 becomes
        // 0x40, kControlData.
        info.control = static_cast<std::uint8_t>((e->control & 0x0F) << 4);
        layout.tracks.push_back(info);
    }
    for (std::size_t k = 0; k < layout.tracks.size(); ++k) {
        TrackInfo& t = layout.tracks[k];
        // A track runs to the start of the next, the last one to the lead-out, so a pregap counts
        // with the track before it.
        const std::int32_t next = k + 1 < layout.tracks.size() ? layout.tracks[k + 1].start_lsn : static_cast<std::int32_t>(end);
        t.length_sectors = next - t.start_lsn;
        // The sectors before track 1 (none, as CloneCD writes) are read with it.
        const std::int32_t from = k == 0 ? 0 : t.start_lsn;
        const SectorForm form = (t.control & kControlData) ? SectorForm::raw : SectorForm::audio;
        // The file holds the disc's sectors without gaps, so the offset is just the sector times
        // 2352. With starts 0 and 1000 and the lead-out at 3000, the second extent is 2000 sectors
        // from byte 2352000.
        layout.extents.push_back({from, next - from, 0, static_cast<std::uint64_t>(from) * kRawSectorBytes, form});
    }
    if (!check_image_layout(layout, {bytes}, why)) return fail(why);
    return true;
}

}  // namespace plat
