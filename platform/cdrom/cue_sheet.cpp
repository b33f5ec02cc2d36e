/*
 * Turns the text of a cue sheet into tracks with indexes, then into disc addresses and a list of
 * extents. The parser goes line by line and refuses the sheet at the first fault, so the layout
 * step can rely on tracks numbered from 1 without holes and on an INDEX 01 in every track. The
 * layout step takes the file sizes, inserts the gaps that no file holds, and shifts all addresses
 * so that track 1's INDEX 01 lands on 0. Positions inside a file and addresses on the disc are
 * both counted in sectors, 75 to the second.
 */
#include "platform/cdrom/cue_sheet.h"

#include <array>
#include <charconv>

#include "platform/cdrom.h"
#include <algorithm>
#include <map>

namespace plat {
namespace {

constexpr int kMaxTracks = 99;

// The carriage return counts as a blank, so lines that end in CR LF split like those that end in
// LF.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits a line into words; a double-quoted word may hold blanks.
bool split_words(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            const std::size_t start = i;
            while (i < line.size() && !is_blank(line[i])) ++i;
            words.push_back(line.substr(start, i - start));
        }
    }
    return true;
}

// Decimal digits only, one to three of them, so the value stays within 0 to 999 and cannot
// overflow. Signs are refused before from_chars could accept a minus, and "08" reads as 8.
// Narrower limits are left to the callers.
bool parse_number(std::string_view s, int& out) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return true;
}

// mm:ss:ff, seconds below 60 and frames below 75.
bool parse_msf(std::string_view s, std::int32_t& lsn) {
    const std::size_t a = s.find(':');
    const std::size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    int m = 0, sec = 0, f = 0;
    if (!parse_number(s.substr(0, a), m) || !parse_number(s.substr(a + 1, b - a - 1), sec) ||
        !parse_number(s.substr(b + 1), f))
        return false;
    if (sec >= 60 || f >= 75) return false;
    // 00:02:00 gives (0 * 60 + 2) * 75 + 0 = 150. The largest time that passes, 999:59:74, gives
    // 4499999, well within 32 bits.
    lsn = (m * 60 + sec) * 75 + f;
    return true;
}

// Compares without regard to the case of ASCII letters, whatever the locale; other bytes must
// match exactly. Used for keywords, modes and flags, but not for file names.
bool equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Keywords that carry nothing the reader needs.
constexpr std::array<std::string_view, 14> kIgnored = {
    "REM", "CATALOG", "CDTEXTFILE", "TITLE", "PERFORMER", "SONGWRITER", "COMPOSER",
    "ARRANGER", "MESSAGE", "DISC_ID", "GENRE", "ISRC", "UPC_EAN", "SIZE_INFO"};

// Ties the mode word of a TRACK line to the way its sectors are stored and to the control bits the
// track starts with, to which FLAGS adds more.
struct Mode {
    std::string_view name;
    SectorForm form;
    std::uint8_t control;
};
// Both 2352-byte data modes become the same raw form, so nothing after the TRACK line can tell
// them apart by the form.
constexpr std::array<Mode, 6> kModes = {{
    {"AUDIO", SectorForm::audio, 0},
    {"MODE1/2352", SectorForm::raw, kControlData},
    {"MODE2/2352", SectorForm::raw, kControlData},
    {"MODE2/2336", SectorForm::mode2_2336, kControlData},
    {"MODE1/2048", SectorForm::mode1_2048, kControlData},
    {"MODE2/2048", SectorForm::mode2_form1_2048, kControlData},
}};

// What a time in a sheet must look like, for the lines that refuse one.
constexpr const char* kTimeForm = "(minutes:seconds:frames, with seconds below 60 and frames below 75)";

// The name is cut to 200 bytes before printable sees it, which keeps the reason short even for a
// name of 1000.
std::string quoted(std::string_view name) { return "\"" + printable(name.substr(0, 200)) + "\""; }

}  // namespace

bool parse_cue_sheet(std::string_view text, CueSheet& out, std::string& error) {
    out = CueSheet{};
    if (text.size() > kCueMaxBytes) {
        error = "the cue sheet is larger than 256 KiB";
        return false;
    }
    std::vector<std::string_view> words;
    int line_no = 0;
    // State carried from line to line. The index number belongs to the current track and restarts
    // with TRACK; the index time belongs to the current file and restarts with FILE.
    // file_has_content starts as true so that the first FILE is not blamed for an empty one before
    // it.
    bool track_has_index1 = false;
    bool file_has_content = true;
    int last_index_no = -1;
    std::int32_t last_index_frame = -1;
    // Returns false so that a caller can report and leave in one statement. It names the line
    // being read, which is why the checks after the loop build their own messages.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline ends at the end of the text; pos then passes text.size()
        // and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (line.size() > kCueMaxLineBytes) return fail("line longer than 1024 characters");
        for (char c : line)
            if (c == '\0') return fail("a zero byte in the text");
        // The mark is removed only from the first line; otherwise it would stick to the first
        // keyword and make it unknown.
        if (line_no == 1 && line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
            static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
            line.remove_prefix(3);  // UTF-8 byte order mark
        // The split comes before the keyword is looked at, so an unclosed quote refuses even a REM
        // line.
        if (!split_words(line, words)) return fail("a quote that is not closed");
        if (words.empty()) continue;
        const std::string_view key = words[0];

        if (equals(key, "FILE")) {
            if (words.size() != 3) return fail("FILE needs a name and a type");
            if (!equals(words[2], "BINARY"))
                return fail("FILE type " + printable(words[2].substr(0, 40)) + " is not supported (only BINARY)");
            if (words[1].empty()) return fail("FILE with an empty name");
            if (words[1].size() > 1000) return fail("FILE name longer than 1000 characters");
            if (!file_has_content) return fail("the FILE before this one holds no track");
            // Names are compared byte for byte, so "A.BIN" and "a.bin" pass here as two files.
            for (const std::string& f : out.files)
                if (f == words[1]) return fail("the file " + quoted(words[1]) + " is named twice");
            if (out.files.size() >= 99) return fail("more than 99 FILE lines");
            out.files.emplace_back(words[1]);
            out.file_lines.push_back(line_no);
            file_has_content = false;
            // Times count from the start of each file, so the first index in the new one may be
            // earlier than the last in the old. The index number is not reset: a track may have
            // INDEX 00 at the end of one file and INDEX 01 in the next.
            last_index_frame = -1;
        } else if (equals(key, "TRACK")) {
            if (out.files.empty()) return fail("TRACK before FILE");
            if (words.size() < 3) return fail("TRACK without a mode");
            if (words.size() > 3) return fail("TRACK with extra words");
            int number = 0;
            if (!parse_number(words[1], number) || number < 1) return fail("bad track number");
            if (number > kMaxTracks) return fail("track number above 99");
            // Numbers must run 1, 2, 3 without holes, so a track's number is its position in
            // out.tracks plus one.
            const int expected = static_cast<int>(out.tracks.size()) + 1;
            if (number != expected)
                return fail("track " + std::to_string(number) + " where track " + std::to_string(expected) + " was due");
            // Checked when the next track begins; the last track has no successor and is checked
            // after the loop.
            if (!out.tracks.empty() && !track_has_index1)
                return fail("track " + std::to_string(expected - 1) + " has no INDEX 01");
            CueTrack t;
            t.number = number;
            t.line = line_no;
            const Mode* mode = nullptr;
            for (const Mode& m : kModes)
                if (equals(words[2], m.name)) mode = &m;
            if (mode == nullptr)
                return fail("track mode " + printable(words[2].substr(0, 40)) +
                            " is not supported (AUDIO, MODE1/2352, MODE2/2352, MODE2/2336, MODE1/2048, MODE2/2048)");
            t.form = mode->form;
            t.control = mode->control;
            out.tracks.push_back(t);
            track_has_index1 = false;
            // last_index_frame is left alone on purpose of order: within a file the times may not
            // go back from one track to the next.
            last_index_no = -1;
            file_has_content = true;
        } else if (equals(key, "INDEX")) {
            if (out.tracks.empty()) return fail("INDEX before TRACK");
            if (words.size() != 3) return fail("INDEX needs a number and a time");
            int number = 0;
            std::int32_t frame = 0;
            if (!parse_number(words[1], number) || number > 99) return fail("bad index number");
            if (!parse_msf(words[2], frame))
                return fail("bad index time " + printable(words[2].substr(0, 40)) + " " + kTimeForm);
            // Numbers must rise but may skip, so a track can start at 00 or 01. Times may repeat:
            // INDEX 00 and INDEX 01 at the same frame are accepted.
            if (number <= last_index_no) return fail("index numbers out of order");
            if (frame < last_index_frame) return fail("index time goes backwards");
            if (number > 1 && !track_has_index1)
                return fail("INDEX " + std::to_string(number) + " before INDEX 01");
            last_index_no = number;
            last_index_frame = frame;
            // The index takes the file of the latest FILE line, not that of its TRACK line, which
            // is how one track can reach over two files.
            out.tracks.back().indexes.push_back({number, static_cast<int>(out.files.size()) - 1, frame});
            if (number == 1) track_has_index1 = true;
            file_has_content = true;
        } else if (equals(key, "FLAGS")) {
            if (out.tracks.empty()) return fail("FLAGS before TRACK");
            for (std::size_t i = 1; i < words.size(); ++i) {
                // The bits are added to those from the mode, so a data track stays a data track.
                // SCMS is accepted but sets nothing.
                if (equals(words[i], "DCP")) out.tracks.back().control |= kControlCopyPermitted;
                else if (equals(words[i], "PRE")) out.tracks.back().control |= kControlPreemphasis;
                else if (equals(words[i], "4CH")) out.tracks.back().control |= kControlFourChannel;
                else if (!equals(words[i], "SCMS")) return fail("unknown flag " + printable(words[i].substr(0, 40)));
            }
        } else if (equals(key, "PREGAP") || equals(key, "POSTGAP")) {
            const bool pre = equals(key, "PREGAP");
            if (out.tracks.empty()) return fail(std::string(pre ? "PREGAP" : "POSTGAP") + " before TRACK");
            if (words.size() != 2) return fail(std::string(pre ? "PREGAP" : "POSTGAP") + " needs a time");
            std::int32_t frames = 0;
            if (!parse_msf(words[1], frames))
                return fail("bad gap time " + printable(words[1].substr(0, 40)) + " " + kTimeForm);
            CueTrack& t = out.tracks.back();
            if (pre) {
                // The gap is placed before the track's first index, so it has to be known before
                // an index is read.
                if (!t.indexes.empty()) return fail("PREGAP after INDEX");
                t.pregap = frames;
            } else {
                if (!track_has_index1) return fail("POSTGAP before INDEX 01");
                t.postgap = frames;
            }
        } else {
            bool known = false;
            for (std::string_view k : kIgnored) known = known || equals(key, k);
            if (!known) return fail("unknown keyword " + printable(key.substr(0, 40)));
        }
    }
    if (out.files.empty()) {
        error = "no FILE in the cue sheet";
        return false;
    }
    if (out.tracks.empty()) {
        error = "no TRACK in the cue sheet";
        return false;
    }
    // The check in the TRACK branch cannot reach the last track, so it is made here; the next
    // check does the same for the last FILE.
    if (!track_has_index1) {
        error = "track " + std::to_string(out.tracks.size()) + " has no INDEX 01";
        return false;
    }
    if (!file_has_content) {
        error = "line " + std::to_string(out.file_lines.back()) + ": the file " + quoted(out.files.back()) +
                " holds no track";
        return false;
    }
    out.data_file = out.files.front();
    return true;
}

// Expects a sheet that parse_cue_sheet accepted: front() is called on the tracks and on their
// indexes without a test for empty. The steps depend on each other: file forms give sector counts,
// these give the ends for the index check and the gaps, and the sorted gaps give base addresses,
// which the extents and tracks use.
bool lay_out_cue_sheet(CueSheet& sheet, const std::vector<std::uint64_t>& file_bytes, ImageLayout& layout,
                       std::string& error) {
    const std::size_t nfiles = sheet.files.size();
    if (file_bytes.size() != nfiles) {
        error = "the files of the cue sheet were not all found";
        return false;
    }
    auto fail_track = [&](const CueTrack& t, const std::string& why) {
        error = "line " + std::to_string(t.line) + ": track " + std::to_string(t.number) + " " + why;
        return false;
    };
    // The form of each file: that of the first track with an index in it; every track in the
    // file must store its sectors in as many bytes.
    std::vector<SectorForm> file_form(nfiles, SectorForm::raw);
    std::vector<bool> form_known(nfiles, false);
    for (const CueTrack& t : sheet.tracks)
        for (const CueIndex& i : t.indexes) {
            const auto f = static_cast<std::size_t>(i.file);
            // Forms may differ within a file as long as their stored sizes agree, because one
            // sector size then turns any frame of the file into a byte offset.
            if (!form_known[f]) {
                file_form[f] = t.form;
                form_known[f] = true;
            } else if (stored_bytes(file_form[f]) != stored_bytes(t.form)) {
                return fail_track(t, std::string("stores ") + form_name(t.form) + " sectors in " +
                                         quoted(sheet.files[f]) + ", which holds " + form_name(file_form[f]) +
                                         " ones");
            }
        }
    std::vector<std::int64_t> file_sectors(nfiles);
    for (std::size_t f = 0; f < nfiles; ++f) {
        // The division drops a partial sector at the end: with 2352 bytes to a sector, a file of
        // 23600 bytes counts as 10. A file shorter than one sector gives 0 and is refused.
        file_sectors[f] = static_cast<std::int64_t>(file_bytes[f] / stored_bytes(file_form[f]));
        if (file_sectors[f] == 0) {
            error = "line " + std::to_string(sheet.file_lines[f]) + ": the file " + quoted(sheet.files[f]) +
                    " holds no whole sector";
            return false;
        }
    }
    // Gaps no file holds, as (file, frame) insertion points: a track's PREGAP before its first
    // index, its POSTGAP before the next track's first index (or at the end of its file).
    struct Gap {
        int file;
        std::int64_t frame;
        std::int32_t count;
        SectorForm form;
    };
    std::vector<Gap> gaps;
    for (std::size_t k = 0; k < sheet.tracks.size(); ++k) {
        const CueTrack& t = sheet.tracks[k];
        // A gap takes its kind from the track that asks for it, so the POSTGAP of an audio track
        // is silence even when a data track follows.
        const SectorForm zero = t.form == SectorForm::audio ? SectorForm::zero_audio : SectorForm::zero_data;
        for (const CueIndex& i : t.indexes)
            if (i.frame >= file_sectors[static_cast<std::size_t>(i.file)])
                return fail_track(t, "has INDEX " + std::to_string(i.number) + " past the end of the data file " +
                                         quoted(sheet.files[static_cast<std::size_t>(i.file)]));
        if (t.pregap > 0) gaps.push_back({t.indexes.front().file, t.indexes.front().frame, t.pregap, zero});
        if (t.postgap > 0) {
            // The next track's first index may be its INDEX 00 and may be in another file; the gap
            // then goes into that file.
            if (k + 1 < sheet.tracks.size()) {
                const CueIndex& n = sheet.tracks[k + 1].indexes.front();
                gaps.push_back({n.file, n.frame, t.postgap, zero});
            } else {
                const int f = t.indexes.back().file;
                gaps.push_back({f, file_sectors[static_cast<std::size_t>(f)], t.postgap, zero});
            }
        }
    }
    // The sort must be stable. With POSTGAP on track 1 and PREGAP on track 2, both gaps have the
    // same file and frame, and only the order of insertion keeps track 1's gap first.
    std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) {
        return a.file != b.file ? a.file < b.file : a.frame < b.frame;
    });
    // Base address of each file, and the disc address of a position in a file.
    std::vector<std::int64_t> base(nfiles + 1, 0);
    for (std::size_t f = 0; f < nfiles; ++f) {
        std::int64_t inserted = 0;
        for (const Gap& g : gaps)
            if (g.file == static_cast<int>(f)) inserted += g.count;
        base[f + 1] = base[f] + file_sectors[f] + inserted;
    }
    auto address = [&](int file, std::int64_t frame) {
        std::int64_t a = base[static_cast<std::size_t>(file)] + frame;
        // A gap at the very frame counts too, so an index lands behind the gap inserted before it.
        // With base 0 and 150 sectors inserted at frame 1000, frame 999 stays at 999 and frame
        // 1000 becomes 1150.
        for (const Gap& g : gaps)
            if (g.file == file && g.frame <= frame) a += g.count;
        return a;
    };
    auto index1 = [](const CueTrack& t) -> const CueIndex& {
        for (const CueIndex& i : t.indexes)
            if (i.number == 1) return i;
        return t.indexes.front();
    };
    const std::int64_t total = base[nfiles];
    // The disc starts at track 1's INDEX 01: what lies before it is the lead-in's pregap.
    const std::int64_t origin = address(index1(sheet.tracks.front()).file, index1(sheet.tracks.front()).frame);
    // The limit of 1073741823 sectors keeps the later casts of addresses and lengths to 32 bits
    // from losing anything.
    if (total - origin > 0x7FFFFFFF / 2) {
        error = "more sectors than a disc can hold";
        return false;
    }

    // Extents: each file's sectors, split where gaps go in.
    layout.extents.clear();
    // Takes addresses before the shift by origin. Empty pieces, as from a gap at frame 0 or two
    // gaps at one frame, are dropped. A piece of 1000 sectors at 0 with origin 150 loses 150: its
    // offset moves on by 150 stored sectors, and 850 sectors remain at address 0.
    auto add = [&](std::int64_t first, std::int64_t count, int file, std::uint64_t offset, SectorForm form) {
        // Clip what lies before the origin.
        if (first + count <= origin || count <= 0) return;
        if (first < origin) {
            const std::int64_t skip = origin - first;
            offset += static_cast<std::uint64_t>(skip) * stored_bytes(form);
            count -= skip;
            first = origin;
        }
        layout.extents.push_back({static_cast<std::int32_t>(first - origin), static_cast<std::int32_t>(count), file,
                                  offset, form});
    };
    for (std::size_t f = 0; f < nfiles; ++f) {
        // `at` runs along the disc and `frame` along the file; a gap moves only the first. In a
        // file of 1000 sectors at base 0 with 150 inserted at frame 400, the pieces are 400
        // sectors at 0, the gap at 400, and 600 sectors at 550 read from frame 400. File -1 marks
        // a piece that no file holds.
        std::int64_t at = base[f];
        std::int64_t frame = 0;
        const std::size_t unit = stored_bytes(file_form[f]);
        for (const Gap& g : gaps) {
            if (g.file != static_cast<int>(f)) continue;
            add(at, g.frame - frame, static_cast<int>(f), static_cast<std::uint64_t>(frame) * unit, file_form[f]);
            at += g.frame - frame;
            frame = g.frame;
            add(at, g.count, -1, 0, g.form);
            at += g.count;
        }
        add(at, file_sectors[f] - frame, static_cast<int>(f), static_cast<std::uint64_t>(frame) * unit, file_form[f]);
    }

    layout.tracks.clear();
    // All starts are set before any length, since a length needs the start of the next track.
    for (CueTrack& t : sheet.tracks) {
        const CueIndex& i = index1(t);
        t.start_lsn = static_cast<std::int32_t>(address(i.file, i.frame) - origin);
    }
    for (std::size_t k = 0; k < sheet.tracks.size(); ++k) {
        CueTrack& t = sheet.tracks[k];
        const std::int64_t next = k + 1 < sheet.tracks.size() ? sheet.tracks[k + 1].start_lsn : total - origin;
        t.length_sectors = static_cast<std::int32_t>(next - t.start_lsn);
        // Catches two tracks whose INDEX 01 share an address, which the parser lets through
        // because equal times are allowed there.
        if (t.length_sectors <= 0) return fail_track(t, "is empty");
        layout.tracks.push_back({t.number, t.control, t.start_lsn, t.length_sectors});
    }
    return true;
}

bool parse_cue_sheet(std::string_view text, std::int64_t data_sectors, CueSheet& out, std::string& error) {
    if (!parse_cue_sheet(text, out, error)) return false;
    if (data_sectors < 0) {
        // Without the files: addresses as written, the last track without a length.
        for (std::size_t k = 0; k < out.tracks.size(); ++k) {
            // No gap is added and track 1's own time is not subtracted: an INDEX 01 at 00:02:00
            // gives 150 here, but 0 for track 1 once laid out.
            for (const CueIndex& i : out.tracks[k].indexes)
                if (i.number == 1) out.tracks[k].start_lsn = i.frame;
        }
        for (std::size_t k = 0; k + 1 < out.tracks.size(); ++k)
            out.tracks[k].length_sectors = out.tracks[k + 1].start_lsn - out.tracks[k].start_lsn;
        return true;
    }
    std::vector<std::uint64_t> bytes;
    for (std::size_t f = 0; f < out.files.size(); ++f) {
        SectorForm form = SectorForm::raw;
        for (const CueTrack& t : out.tracks)
            if (!t.indexes.empty() && t.indexes.front().file == static_cast<int>(f)) {
                form = t.form;
                break;
            }
        bytes.push_back(static_cast<std::uint64_t>(data_sectors) * stored_bytes(form));
    }
    // This layout is dropped on return; the caller gets the addresses and lengths that
    // lay_out_cue_sheet writes into the tracks of `out`.
    ImageLayout layout;
    return lay_out_cue_sheet(out, bytes, layout, error);
}

}  // namespace plat
