// ASCII case folding for command words, key names and class names (never the user's locale:
// "TIME" and "time" are the same word everywhere).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace plat {

inline std::string lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}
inline std::string lower(const char* s) { return lower(std::string_view(s ? s : "")); }
inline std::string lower(const std::string& s) { return lower(std::string_view(s)); }

// Whether `word` is `lower_case` in any case.
inline bool lower_equal(std::string_view word, std::string_view lower_case) {
    if (word.size() != lower_case.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != lower_case[i]) return false;
    return true;
}

}  // namespace plat
