/*
 * Converts positions between command text and numbers. The parsers give back nothing when the
 * input is not wholly valid, so a caller can tell a bad word or number from zero. parse_tmsf()
 * takes both its packed and its colon form through parse_number(), then checks the parts together.
 * The functions share no state and can be called in any order.
 */
#include "platform/devices/mpeg/time_format.h"

#include <cstdio>

namespace plat::mpeg {

std::optional<TimeFormat> parse_time_format(std::string_view w) {
    // Only the word from the command is folded to lower case, so the names compared with it must
    // be written in lower case.
    auto eq = [&](std::string_view a) {
        if (a.size() != w.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char c = w[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != a[i]) return false;
        }
        return true;
    };
    if (eq("ms") || eq("milliseconds")) return TimeFormat::ms;
    if (eq("sectors")) return TimeFormat::sectors;
    if (eq("tmsf")) return TimeFormat::tmsf;
    return std::nullopt;
}

const char* time_format_name(TimeFormat f) {
    switch (f) {
        case TimeFormat::ms: return "milliseconds";
        case TimeFormat::sectors: return "sectors";
        case TimeFormat::tmsf: return "tmsf";
    }
    return "";
}

std::optional<std::uint32_t> parse_number(std::string_view text) {
    // Ten digits are enough for 4294967295 and can never overflow the 64-bit sum. Leading zeros
    // count towards the limit, so eleven digits are refused even when the value is small.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<Tmsf> parse_tmsf(std::string_view text) {
    Tmsf t;
    if (text.find(':') == std::string_view::npos) {
        auto v = parse_number(text);
        if (!v) return std::nullopt;
        // The packed number 85197059 is 0x05140103: track 3, minute 1, second 20, frame 5.
        t.track = static_cast<int>(*v & 0xFF);
        t.minute = static_cast<int>((*v >> 8) & 0xFF);
        t.second = static_cast<int>((*v >> 16) & 0xFF);
        t.frame = static_cast<int>((*v >> 24) & 0xFF);
    } else {
        int* fields[] = {&t.track, &t.minute, &t.second, &t.frame};
        std::size_t field = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = text.find(':', start);
            const std::string_view part = text.substr(start, colon == std::string_view::npos ? text.npos : colon - start);
            auto v = parse_number(part);
            // The field test must come before the write below, or a fifth part would land outside
            // the array. An empty part fails in parse_number(), so "3:" and "3::5" are refused.
            if (!v || *v > 255 || field >= 4) return std::nullopt;
            *fields[field++] = static_cast<int>(*v);
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
    }
    // Both forms meet here. Track and minute may go up to 255; a missing part keeps its 0 and
    // passes.
    if (t.second >= 60 || t.frame >= 75) return std::nullopt;
    return t;
}

std::string format_tmsf(const Tmsf& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%02d", t.track, t.minute, t.second, t.frame);
    return buf;
}

std::string format_msf(std::int64_t ms) {
    if (ms < 0) ms = 0;
    // Rounded down to whole frames: 61500 ms gives 4612 frames, which prints as "01:01:37".
    const std::int64_t frames = ms * kSectorsPerSecond / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(frames / (60 * 75)),
                  static_cast<long long>(frames / 75 % 60), static_cast<long long>(frames % 75));
    return buf;
}

std::int64_t tmsf_offset_ms(const Tmsf& t) {
    // The track number plays no part. 1:20:05 within a track is 80000 + 5 x 1000 / 75 = 80066 ms,
    // rounded down.
    return (std::int64_t{t.minute} * 60 + t.second) * 1000 + std::int64_t{t.frame} * 1000 / kSectorsPerSecond;
}

}  // namespace plat::mpeg
