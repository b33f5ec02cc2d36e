#include "platform/cdrom/cue_sheet.h"

#include <array>
#include <charconv>

#include "platform/cdrom.h"

namespace plat {
namespace {

constexpr int kMaxTracks = 99;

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
    lsn = (m * 60 + sec) * 75 + f;
    return true;
}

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

}  // namespace

bool parse_cue_sheet(std::string_view text, std::int64_t data_sectors, CueSheet& out, std::string& error) {
    out = CueSheet{};
    if (text.size() > kCueMaxBytes) {
        error = "the cue sheet is larger than 256 KiB";
        return false;
    }
    std::vector<std::string_view> words;
    int line_no = 0;
    bool have_file = false;
    bool track_has_index1 = false;
    std::int32_t last_index_lsn = -1;
    int last_index_no = -1;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (line.size() > kCueMaxLineBytes) return fail("line longer than 1024 characters");
        for (char c : line)
            if (c == '\0') return fail("a zero byte in the text");
        if (line_no == 1 && line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
            static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF)
            line.remove_prefix(3);  // UTF-8 byte order mark
        if (!split_words(line, words)) return fail("a quote that is not closed");
        if (words.empty()) continue;
        const std::string_view key = words[0];

        if (equals(key, "FILE")) {
            if (words.size() != 3) return fail("FILE needs a name and a type");
            if (have_file) return fail("more than one FILE (only single-file images are supported)");
            if (!equals(words[2], "BINARY")) return fail("FILE type " + std::string(words[2]) + " is not supported (only BINARY)");
            if (words[1].empty()) return fail("FILE with an empty name");
            if (words[1].size() > 1000) return fail("FILE name longer than 1000 characters");
            out.data_file = std::string(words[1]);
            have_file = true;
        } else if (equals(key, "TRACK")) {
            if (!have_file) return fail("TRACK before FILE");
            if (words.size() < 3) return fail("TRACK without a mode");
            if (words.size() > 3) return fail("TRACK with extra words");
            int number = 0;
            if (!parse_number(words[1], number) || number < 1) return fail("bad track number");
            if (number > kMaxTracks) return fail("track number above 99");
            const int expected = static_cast<int>(out.tracks.size()) + 1;
            if (number != expected) return fail("track " + std::to_string(number) + " where track " + std::to_string(expected) + " was due");
            if (!out.tracks.empty() && !track_has_index1) return fail("track " + std::to_string(expected - 1) + " has no INDEX 01");
            CueTrack t;
            t.number = number;
            if (equals(words[2], "AUDIO")) {
                t.control = 0;
            } else if (equals(words[2], "MODE1/2352") || equals(words[2], "MODE2/2352")) {
                t.control = kControlData;
            } else {
                return fail("track mode " + std::string(words[2]) + " is not supported (AUDIO, MODE1/2352, MODE2/2352)");
            }
            out.tracks.push_back(t);
            track_has_index1 = false;
            last_index_no = -1;
        } else if (equals(key, "INDEX")) {
            if (out.tracks.empty()) return fail("INDEX before TRACK");
            if (words.size() != 3) return fail("INDEX needs a number and a time");
            int number = 0;
            std::int32_t lsn = 0;
            if (!parse_number(words[1], number) || number > 99) return fail("bad index number");
            if (!parse_msf(words[2], lsn)) return fail("bad index time " + std::string(words[2]));
            if (number <= last_index_no) return fail("index numbers out of order");
            if (lsn < last_index_lsn) return fail("index time goes backwards");
            if (data_sectors >= 0 && lsn >= data_sectors) return fail("index time past the end of the data file");
            last_index_no = number;
            last_index_lsn = lsn;
            if (number == 1) {
                out.tracks.back().start_lsn = lsn;
                track_has_index1 = true;
            } else if (number > 1 && !track_has_index1) {
                return fail("INDEX " + std::to_string(number) + " before INDEX 01");
            }
        } else if (equals(key, "FLAGS")) {
            if (out.tracks.empty()) return fail("FLAGS before TRACK");
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (equals(words[i], "DCP")) out.tracks.back().control |= kControlCopyPermitted;
                else if (equals(words[i], "PRE")) out.tracks.back().control |= kControlPreemphasis;
                else if (equals(words[i], "4CH")) out.tracks.back().control |= kControlFourChannel;
                else if (!equals(words[i], "SCMS")) return fail("unknown flag " + std::string(words[i]));
            }
        } else if (equals(key, "PREGAP") || equals(key, "POSTGAP")) {
            return fail(std::string(key) + " is not supported (gaps must be in the data file)");
        } else {
            bool known = false;
            for (std::string_view k : kIgnored) known = known || equals(key, k);
            if (!known) return fail("unknown keyword " + std::string(key.substr(0, 40)));
        }
    }
    if (!have_file) {
        error = "no FILE in the cue sheet";
        return false;
    }
    if (out.tracks.empty()) {
        error = "no TRACK in the cue sheet";
        return false;
    }
    if (!track_has_index1) {
        error = "track " + std::to_string(out.tracks.size()) + " has no INDEX 01";
        return false;
    }
    for (std::size_t i = 0; i < out.tracks.size(); ++i) {
        const std::int64_t next = i + 1 < out.tracks.size() ? out.tracks[i + 1].start_lsn
                                  : data_sectors >= 0       ? data_sectors
                                                            : out.tracks[i].start_lsn;
        out.tracks[i].length_sectors = static_cast<std::int32_t>(next - out.tracks[i].start_lsn);
        if (data_sectors >= 0 && out.tracks[i].length_sectors <= 0) {
            error = "track " + std::to_string(out.tracks[i].number) + " is empty";
            return false;
        }
    }
    return true;
}

}  // namespace plat
