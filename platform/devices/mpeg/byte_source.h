// The bytes of one MPEG stream, wherever they lie: a native file, a Form 1 file of a disc, or
// the Form 2 payloads of a Video CD file (Form2Stream).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/cdrom.h"

namespace plat::mpeg {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes from the position on: the count, 0 at the end, -1 when the medium fails.
    virtual int read(std::uint8_t* buf, int size) = 0;
    // Moves to `pos` (clamped to the size); false when the source cannot go there.
    virtual bool seek(std::int64_t pos) = 0;
    virtual std::int64_t position() const = 0;
    virtual std::int64_t size() const = 0;
    // A read has failed (a damaged disc): the player reports a read error, not a bad stream.
    virtual bool failed() const = 0;
};

// A regular file of the Linux file system; null when it cannot be opened.
std::unique_ptr<ByteSource> open_file_bytes(const std::string& path);
// A Form 1 file on a disc in a drive (an MPEG file of a data disc).
std::unique_ptr<ByteSource> open_disc_bytes(const DiscFileInfo& file);

// Whether what lies from `from` to the end is a long stretch of bytes that are neither MPEG
// data nor padding (a garbled or overwritten stream).
bool tail_is_garbage(ByteSource& bytes, std::int64_t from);

// The same over any reader: `read_at(pos, buf, n)` gives the count read, or a negative number
// when it cannot go there.
template <class ReadAt>
bool tail_is_garbage(std::int64_t size, std::int64_t from, ReadAt&& read_at) {
    // Short tails are the normal end of a stream (its last packs, an end code, padding).
    constexpr std::int64_t kMinGarbage = 64 * 1024;
    if (size <= 0 || size - from < kMinGarbage) return false;
    // A look at a few places of the tail: padding is 0x00 or 0xFF, damage is anything.
    constexpr int kProbes = 8, kProbeBytes = 4096;
    std::uint8_t buf[kProbeBytes];
    std::int64_t other = 0, seen = 0;
    for (int i = 0; i < kProbes; ++i) {
        const std::int64_t at = from + (size - from - kProbeBytes) * i / (kProbes - 1);
        const int got = read_at(at, buf, kProbeBytes);
        if (got < 0) return false;
        for (int k = 0; k < got; ++k) other += (buf[k] != 0x00 && buf[k] != 0xFF);
        seen += got;
    }
    return seen > 0 && other * 2 > seen;
}

}  // namespace plat::mpeg
