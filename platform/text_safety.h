// Text from outside (arguments, file names, disc data) made safe for one line of a terminal or a
// box, and the plain reason why a path cannot be read as a file.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// `text` with every control byte written out (\n, \t, \r, \e, \xNN), a backslash doubled, and
// bytes that are not valid UTF-8 (and the C1 controls U+0080..U+009F) as \xNN: what comes back
// holds no byte that a terminal would act on, so an error line stays one line.
std::string printable(std::string_view text);

// Why `path` cannot be opened as a regular file for reading, in a few words ("no such file",
// "is a directory", "is not a regular file", "permission denied", ...); empty when it can. Never
// blocks: a FIFO or a device is looked at, not opened for reading.
std::string unreadable_file_reason(const std::string& path);

}  // namespace plat
