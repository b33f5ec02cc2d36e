// A cdrdao .toc file as an image layout: tracks made of DATAFILE, FILE/AUDIOFILE, ZERO and
// SILENCE pieces (any number, from any files), PREGAP, START and INDEX.
#include <unistd.h>

#include <array>
#include <charconv>
#include <map>

#include "platform/cdrom/image_layout.h"

namespace plat {
namespace {

constexpr std::size_t kTocMaxBytes = 256 * 1024;

struct TocMode {
    std::string_view name;
    SectorForm form;
    std::uint8_t control;
};
// The form decides, through stored_bytes, how many bytes one sector takes in a data file, and so
// the unit in which the track's starts, lengths and offsets are counted.
constexpr std::array<TocMode, 7> kTocModes = {{
    {"AUDIO", SectorForm::audio, 0},
    {"MODE1", SectorForm::mode1_2048, kControlData},
    {"MODE1_RAW", SectorForm::raw, kControlData},
    {"MODE2", SectorForm::mode2_2336, kControlData},
    {"MODE2_FORM_MIX", SectorForm::mode2_2336, kControlData},
    {"MODE2_FORM1", SectorForm::mode2_form1_2048, kControlData},
    {"MODE2_RAW", SectorForm::raw, kControlData},
}};

// `quoted` keeps a file named "{" or "TRACK" apart from the brace or the keyword. `line` is the
// line the token stands on, for error messages.
struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

// Words, quoted strings (with \" and \\ escapes) and braces; // comments dropped.
bool tokenize(std::string_view text, std::vector<Token>& out, std::string& error) {
    // Errors are given without the "bad toc file" prefix, which read_toc_layout adds.
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '\0') {
            error = "line " + std::to_string(line) + ": a zero byte in the text";
            return false;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            Token t{"", true, line};
            ++i;
            while (true) {
                // A string may not run over a line end, so a forgotten quote is reported on its
                // own line instead of swallowing the following ones.
                if (i >= text.size() || text[i] == '\n') {
                    error = "line " + std::to_string(line) + ": a quote that is not closed";
                    return false;
                }
                if (text[i] == '"') break;
                // Skips the backslash so that the next line appends the escaped character. Before
                // any other character the backslash stays in the text.
                if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
                t.text += text[i++];
                if (t.text.size() > 1000) {
                    error = "line " + std::to_string(line) + ": a name longer than 1000 characters";
                    return false;
                }
            }
            ++i;
            out.push_back(std::move(t));
        } else if (c == '{' || c == '}') {
            out.push_back({std::string(1, c), false, line});
            ++i;
        } else {
            // A word ends at a blank, a quote or a brace, but not at a slash: in `AUDIO//x` the
            // slashes belong to the word. A comment is recognised where a new token would begin.
            const std::size_t start = i;
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n' &&
                   text[i] != '"' && text[i] != '{' && text[i] != '}')
                ++i;
            out.push_back({std::string(text.substr(start, i - start)), false, line});
            if (out.back().text.size() > 200) {
                error = "line " + std::to_string(line) + ": a word longer than 200 characters";
                return false;
            }
        }
        // Checked after every turn of the loop, which bounds the memory that a file full of tiny
        // tokens can take.
        if (out.size() > 100000) {
            error = "too many words";
            return false;
        }
    }
    return true;
}

// Twelve digits fit in 64 bits with room to spare, even after the samples are multiplied by four,
// so the conversion cannot overflow. Signs and blanks are refused, and `out` is written only on
// success.
bool parse_uint(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 12) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return true;
}

// mm:ss:ff in sectors.
bool parse_msf(std::string_view s, std::int64_t& out) {
    // 01:02:03 gives (1 * 60 + 2) * 75 + 3 = 4653 sectors. A third colon ends up in the last
    // field, where parse_uint refuses it. `out` keeps its value on failure, which START relies on.
    const std::size_t a = s.find(':');
    const std::size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos) return false;
    std::uint64_t m = 0, sec = 0, f = 0;
    if (!parse_uint(s.substr(0, a), m) || !parse_uint(s.substr(a + 1, b - a - 1), sec) ||
        !parse_uint(s.substr(b + 1), f) || m > 999 || sec >= 60 || f >= 75)
        return false;
    out = static_cast<std::int64_t>((m * 60 + sec) * 75 + f);
    return true;
}

// A run of sectors from one file, or of zeros. The -1 in `sectors` is a passing state while a file
// statement is parsed: it is replaced by the real count before the piece is stored, so sums over
// pieces need no special case.
struct Piece {
    int file = -1;              // -1: zero sectors
    std::uint64_t offset = 0;   // bytes
    std::int64_t sectors = 0;   // -1: to the end of the file
};

// `start` is set by either PREGAP or START, and a value of 0 or more means that one of them was
// seen. `line` is where TRACK stood, for faults found after parsing.
struct TocTrack {
    SectorForm form = SectorForm::raw;
    std::uint8_t control = 0;
    std::vector<Piece> pieces;
    std::int64_t start = -1;    // INDEX 01, sectors from the track's beginning; -1 = 0
    int line = 0;
};

}  // namespace

// Works in three passes: the text becomes tokens, the tokens become tracks made of pieces, and the
// pieces become extents that are then shifted so that track 1 starts at LSN 0. On failure `layout`
// may be left partly filled, so the caller must not use it.
bool read_toc_layout(const std::string& toc_path, ImageLayout& layout, std::string& error) {
    std::string text;
    std::string why;
    if (!read_image_text(toc_path, kTocMaxBytes, text, why)) {
        error = "the toc file " + why;
        return false;
    }
    std::vector<Token> tokens;
    if (!tokenize(text, tokens, error)) {
        error = "bad toc file: " + error;
        return false;
    }
    layout = ImageLayout{};
    layout.name = toc_path;
    std::vector<TocTrack> tracks;
    // Maps a name as written in the toc to its index in layout.files, so a file used by many
    // tracks is opened and listed once. file_bytes grows together with layout.files and shares its
    // indexes.
    std::map<std::string, int> file_index;
    std::vector<std::uint64_t> file_bytes;
    std::size_t i = 0;
    int line = 0;
    // Reports the line of the token last taken by `next`; a token that was merely peeked at does
    // not move it.
    auto fail = [&](const std::string& reason) {
        error = "bad toc file: line " + std::to_string(line) + ": " + reason;
        return false;
    };
    auto next = [&](Token& t) {
        if (i >= tokens.size()) return false;
        t = tokens[i++];
        line = t.line;
        return true;
    };
    auto peek_word = [&](std::string_view w) { return i < tokens.size() && !tokens[i].quoted && tokens[i].text == w; };
    auto file_of = [&](const std::string& name, int& index) {
        auto it = file_index.find(name);
        if (it != file_index.end()) {
            index = it->second;
            return true;
        }
        const std::string path = find_beside(toc_path, name);
        std::uint64_t bytes = 0;
        // Opened to learn the size and to find out early that the file can be read; the handle is
        // not kept. The error names the data file instead of a toc line, so callers return false
        // directly and do not go through `fail`.
        if (open_image_file(path, bytes, why).get() < 0) {
            error = "the data file \"" + printable(name) + "\" named by the toc file " + why;
            return false;
        }
        // Comes after the lookup, so a name already listed is still accepted when 99 files are in
        // use.
        if (layout.files.size() >= 99) {
            error = "bad toc file: more than 99 files";
            return false;
        }
        index = static_cast<int>(layout.files.size());
        layout.files.push_back({path, name});
        file_bytes.push_back(bytes);
        file_index.emplace(name, index);
        return true;
    };
    // A length or a start: mm:ss:ff in sectors, or a plain number: of bytes after DATAFILE,
    // of samples (four bytes each) after FILE and AUDIOFILE, as cdrdao reads them.
    auto length_of = [&](const Token& t, std::size_t unit, bool samples, std::int64_t& sectors) {
        // With a unit of 2352 bytes, 588 samples are 2352 bytes and so one sector; with a unit of
        // 2048, 4096 bytes after DATAFILE are two. A number that leaves a remainder is refused,
        // not rounded.
        if (parse_msf(t.text, sectors)) return true;
        std::uint64_t bytes = 0;
        if (!parse_uint(t.text, bytes) || unit == 0) return false;
        if (samples) bytes *= 4;
        if (bytes % unit != 0) return false;
        sectors = static_cast<std::int64_t>(bytes / unit);
        return true;
    };
    // A time or a number where one may stand (a word with a colon is taken as a time, so that
    // a bad one is named as such).
    auto is_length = [&]() {
        // A quoted token is not a length even if its text is digits, since it would be a name.
        if (i >= tokens.size() || tokens[i].quoted) return false;
        std::uint64_t n = 0;
        return tokens[i].text.find(':') != std::string::npos || parse_uint(tokens[i].text, n);
    };
    // The reason for a time or a number that cannot be used.
    auto bad_number = [&](const Token& t, const std::string& otherwise) {
        // Both ways return false through `fail`, so a caller can return the result as it is.
        if (t.text.find(':') == std::string::npos) return fail(otherwise);
        return fail("bad time " + printable(t.text) + " (minutes:seconds:frames, with seconds below 60 and frames below 75)");
    };
    auto track_length = [&](const TocTrack& t) {
        std::int64_t n = 0;
        for (const Piece& p : t.pieces) n += p.sectors;
        return n;
    };

    Token t;
    while (next(t)) {
        if (t.quoted) return fail("a name where a keyword was due");
        const std::string key = t.text;
        if (key == "CD_DA" || key == "CD_ROM" || key == "CD_ROM_XA" || key == "CD_I") {
            continue;
        } else if (key == "CATALOG" || key == "ISRC") {
            // The text has to be there but is not kept in the layout.
            if (!next(t) || !t.quoted) return fail(key + " without a quoted text");
        } else if (key == "CD_TEXT") {
            if (!next(t) || t.text != "{") return fail("CD_TEXT without a block");
            // Skips the block by counting braces, as it holds nested language blocks. Quoted
            // braces belong to a title or a name and do not count.
            int depth = 1;
            while (depth > 0) {
                if (!next(t)) return fail("CD_TEXT block not closed");
                if (!t.quoted && t.text == "{") ++depth;
                if (!t.quoted && t.text == "}") --depth;
            }
        } else if (key == "TRACK") {
            if (!next(t) || t.quoted) return fail("TRACK without a mode");
            const TocMode* mode = nullptr;
            for (const TocMode& m : kTocModes)
                if (t.text == m.name) mode = &m;
            if (mode == nullptr)
                return fail("track mode " + printable(t.text) +
                            " is not supported (AUDIO, MODE1, MODE1_RAW, MODE2, MODE2_FORM_MIX, MODE2_FORM1, MODE2_RAW)");
            if (peek_word("RW") || peek_word("RW_RAW")) return fail("sub-channel data is not supported");
            // A track is checked for data when the next one begins; the last track gets the same
            // check after the loop.
            if (!tracks.empty() && tracks.back().pieces.empty()) return fail("the track before this one holds no data");
            if (tracks.size() >= 99) return fail("more than 99 tracks");
            tracks.push_back({mode->form, mode->control, {}, -1, line});
        } else if (tracks.empty()) {
            return fail(printable(key) + " before TRACK");
        } else if (key == "COPY") {
            tracks.back().control |= kControlCopyPermitted;
        } else if (key == "NO") {
            // Clears nothing: the control value taken from the mode table starts without these
            // flags.
            if (!next(t) || (t.text != "COPY" && t.text != "PRE_EMPHASIS")) return fail("NO without COPY or PRE_EMPHASIS");
        } else if (key == "PRE_EMPHASIS") {
            tracks.back().control |= kControlPreemphasis;
        } else if (key == "FOUR_CHANNEL_AUDIO") {
            tracks.back().control |= kControlFourChannel;
        } else if (key == "TWO_CHANNEL_AUDIO") {
            continue;
        } else if (key == "DATAFILE" || key == "FILE" || key == "AUDIOFILE") {
            TocTrack& tr = tracks.back();
            if (!next(t) || !t.quoted || t.text.empty()) return fail(key + " without a quoted name");
            Piece p;
            if (!file_of(t.text, p.file)) return false;
            const std::size_t unit = stored_bytes(tr.form);
            // An optional `#` word gives a byte offset into the file, for data behind a header or
            // behind other tracks. It need not be a multiple of the sector size, and a start that
            // follows is added to it.
            if (i < tokens.size() && !tokens[i].quoted && !tokens[i].text.empty() && tokens[i].text[0] == '#') {
                next(t);
                std::uint64_t off = 0;
                if (!parse_uint(std::string_view(t.text).substr(1), off)) return fail("bad byte offset " + printable(t.text));
                p.offset = off;
            }
            if (key != "DATAFILE") {
                // The start in the file, then an optional length.
                std::int64_t start = 0;
                if (!next(t)) return fail(key + " without a start");
                if (!length_of(t, unit, true, start))
                    return bad_number(t, "the start " + printable(t.text) + " of \"" +
                                printable(layout.files[static_cast<std::size_t>(p.file)].shown) +
                                "\" is not a whole number of sectors");
                p.offset += static_cast<std::uint64_t>(start) * unit;
            }
            p.sectors = -1;
            // The length may be missing: when the next token is a keyword or the end, `sectors`
            // stays -1 and the piece takes the rest of the file.
            if (is_length()) {
                next(t);
                if (!length_of(t, unit, key != "DATAFILE", p.sectors))
                    return bad_number(t, "the length " + printable(t.text) + " is not a whole number of sectors");
                if (p.sectors == 0) p.sectors = -1;  // 00:00:00: the rest of the file
            }
            const std::uint64_t bytes = file_bytes[static_cast<std::size_t>(p.file)];
            // Must come before the subtraction below, which is unsigned and would wrap to a huge
            // size for an offset past the end.
            if (p.offset >= bytes) return fail("the data of \"" + printable(layout.files[static_cast<std::size_t>(p.file)].shown) + "\" starts past its end");
            // Rounds down, so an incomplete sector at the end of the file is left out: 20580 bytes
            // at 2048 each give 10 sectors. If less than one sector remains the result is 0, which
            // the check below refuses.
            const auto available = static_cast<std::int64_t>((bytes - p.offset) / unit);
            if (p.sectors < 0) p.sectors = available;
            if (p.sectors <= 0 || p.sectors > available)
                return fail("\"" + printable(layout.files[static_cast<std::size_t>(p.file)].shown) + "\" is shorter than its track");
            tr.pieces.push_back(p);
        } else if (key == "ZERO" || key == "SILENCE" || key == "PREGAP") {
            TocTrack& tr = tracks.back();
            // In `ZERO MODE1 00:02:00` the middle word is passed over; the form of the zeros
            // follows from the track's own mode.
            if (key == "ZERO" && i < tokens.size() && !tokens[i].quoted && !is_length()) next(t);  // its mode
            if (!next(t)) return fail(key + " without a length");
            std::int64_t sectors = 0;
            // Here the length must be a time; a plain number is refused.
            if (!parse_msf(t.text, sectors) || sectors <= 0) return bad_number(t, "bad length " + printable(t.text));
            if (key == "PREGAP") {
                if (!tr.pieces.empty() || tr.start >= 0) return fail("PREGAP after the track's data");
                // The pregap becomes the track's first piece and INDEX 01 falls right behind it:
                // `PREGAP 00:02:00` stores 150 zero sectors and a start of 150. A later START is
                // then refused as a second one.
                tr.start = sectors;
            }
            tr.pieces.push_back({-1, 0, sectors});
        } else if (key == "START") {
            TocTrack& tr = tracks.back();
            if (tr.start >= 0) return fail("a second START");
            // START without a time means the place reached so far, that is, the length of the
            // pieces already listed. If the next word is not a time, it stays in the stream for
            // the next turn of the loop.
            std::int64_t at = track_length(tr);
            if (i < tokens.size() && !tokens[i].quoted && parse_msf(tokens[i].text, at)) next(t);
            tr.start = at;
        } else if (key == "INDEX") {
            if (!next(t)) return fail("INDEX without a time");
            std::int64_t at = 0;
            // The time is checked for its form but not stored, as the layout is built from INDEX
            // 01 alone.
            if (!parse_msf(t.text, at)) return bad_number(t, "bad index time " + printable(t.text));
        } else {
            return fail("unknown keyword " + printable(key.substr(0, 40)));
        }
    }
    if (tracks.empty()) {
        error = "bad toc file: no TRACK";
        return false;
    }
    if (tracks.back().pieces.empty()) {
        error = "bad toc file: line " + std::to_string(tracks.back().line) + ": the track holds no data";
        return false;
    }

    // The tracks one after the other; the disc starts at track 1's START.
    std::int64_t at = 0;
    // The place of each track's INDEX 01, counted from the first piece of track 1, with pregaps
    // included.
    std::vector<std::int64_t> starts;
    for (const TocTrack& tr : tracks) {
        const std::int64_t length = track_length(tr);
        const std::int64_t start = tr.start < 0 ? 0 : tr.start;
        // A start equal to the length is refused too, as no sector would be left at INDEX 01.
        if (start >= length) {
            error = "bad toc file: line " + std::to_string(tr.line) + ": START lies past the track's data";
            return false;
        }
        starts.push_back(at + start);
        for (const Piece& p : tr.pieces) {
            // Zero pieces have no file to take a form from, so the track decides between silence
            // and empty data sectors.
            const SectorForm form = p.file >= 0 ? tr.form
                                    : tr.form == SectorForm::audio ? SectorForm::zero_audio
                                                                   : SectorForm::zero_data;
            layout.extents.push_back({static_cast<std::int32_t>(at), static_cast<std::int32_t>(p.sectors), p.file,
                                      p.offset, form});
            at += p.sectors;
            // Tested after each piece, so `at` fits in 32 bits whenever the next extent stores it.
            // A count too big for the cast above also ends here, because `at` is summed in 64
            // bits.
            if (at > 0x7FFFFFFF / 2) {
                error = "bad toc file: more sectors than a disc can hold";
                return false;
            }
        }
    }
    // Moves everything back by track 1's start. With a pregap of 150 sectors and 1000 of data, the
    // zero extent is dropped and the data extent moves from 150 to 0.
    const std::int64_t origin = starts.front();
    std::vector<ImageExtent> shifted;
    for (ImageExtent e : layout.extents) {
        std::int64_t first = e.first_lsn, count = e.count;
        if (first + count <= origin) continue;
        // An extent that straddles the origin loses its front: with START 00:02:00 inside a piece
        // of 1000 sectors, the offset moves on by 150 stored sectors and 850 remain.
        if (first < origin) {
            e.offset += static_cast<std::uint64_t>(origin - first) * stored_bytes(e.form);
            count -= origin - first;
            first = origin;
        }
        e.first_lsn = static_cast<std::int32_t>(first - origin);
        e.count = static_cast<std::int32_t>(count);
        shifted.push_back(e);
    }
    layout.extents = std::move(shifted);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const std::int64_t start = starts[k] - origin;
        // A track runs to the next track's INDEX 01, so that track's pregap counts towards this
        // one. If track 1 has 1000 sectors and track 2 has a pregap of 150 and 500 of data, the
        // lengths are 1150 and 500.
        const std::int64_t end = k + 1 < tracks.size() ? starts[k + 1] - origin : at - origin;
        layout.tracks.push_back({static_cast<int>(k) + 1, tracks[k].control, static_cast<std::int32_t>(start),
                                 static_cast<std::int32_t>(end - start)});
    }
    // The finished layout is checked as a whole against the file sizes gathered while parsing, so
    // this has to follow the shift.
    if (!check_image_layout(layout, file_bytes, error)) {
        error = "bad toc file: " + error;
        return false;
    }
    return true;
}

}  // namespace plat
