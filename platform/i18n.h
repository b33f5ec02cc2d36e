// The program's own messages in the user's language (gettext, catalogue "vornet"): what the
// command line says, why a disc image or a module cannot be used. Texts of the player itself
// (hints, boxes, traces, MCI strings) never go through it: they are the same in every language.
//
//   std::fprintf(stderr, "vornet: %s\n", _("the display went away"));
//   error = plat::formatted(_("track %d has no INDEX 01"), number);
//   error = plat::fill(_("the file \"{}\" is empty"), name);   // each {} takes the next value
//
// A new message is written in English inside _() (a table of texts inside N_(), translated
// where it is used); po/ holds the catalogue and its translations (see the README).
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace plat {

// Picks the language from LANGUAGE, LC_ALL, LC_MESSAGES and LANG and finds the catalogues: in
// the build tree or installed tree beside the program, else where the program was built for.
// Only the messages follow the locale; numbers and character classes stay the C locale's.
void init_translations();

// `text` in the user's language, or `text` itself when there is no translation.
const char* translate(const char* text) __attribute__((format_arg(1)));

// printf into a string, for messages with numbers and names in them.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `text` with each "{}" replaced by the next of `values` (texts or numbers), in order: a
// translation may move them inside the sentence but keeps their order.
std::string fill_values(std::string_view text, const std::string* values, std::size_t count);

template <class... Values>
std::string fill(const char* text, const Values&... values) {
    auto as_text = [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_arithmetic_v<V>) return std::to_string(v);
        else return std::string(v);
    };
    const std::string texts[] = {as_text(values)..., std::string()};
    return fill_values(text, texts, sizeof...(values));
}

}  // namespace plat

#define _(text) ::plat::translate(text)
#define N_(text) text
