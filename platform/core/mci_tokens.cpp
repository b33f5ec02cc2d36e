/*
 * Cuts a command string into tokens in one pass from left to right. Tokens found before an
 * unclosed quote stay in the vector.
 */
#include "platform/core/mci_tokens.h"

namespace plat {

bool mci_tokenize(std::string_view command, std::vector<std::string>& tokens) {
    tokens.clear();
    std::size_t i = 0;
    const std::size_t n = command.size();
    while (i < n) {
        while (i < n && (command[i] == ' ' || command[i] == '\t')) ++i;
        if (i >= n) break;
        std::string token;
        if (command[i] == '"') {
            std::size_t close = command.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            // An empty pair of quotes still gives a token, an empty one.
            token.assign(command.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // A quote inside an unquoted token is an ordinary character.
            std::size_t end = i;
            while (end < n && command[end] != ' ' && command[end] != '\t') ++end;
            token.assign(command.substr(i, end - i));
            i = end;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

}  // namespace plat
