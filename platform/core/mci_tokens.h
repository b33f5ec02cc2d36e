// Cutting an MCI command string into tokens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Tokens are separated by blanks and tabs; a double-quoted token may hold blanks (the quotes are
// not part of it). False for an unclosed quote.
bool mci_tokenize(std::string_view command, std::vector<std::string>& tokens);

}  // namespace plat
