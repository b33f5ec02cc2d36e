/*
 * Reads a stream's bytes from a regular file or a Form 1 disc file behind one interface. Both
 * readers keep their own position, advance it by the count really read and clamp seeks to the
 * size. A failed read sets a flag that stays set, which tells a damaged medium from a plain end of
 * data.
 */
#include "platform/devices/mpeg/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

namespace plat::mpeg {

namespace {

class FileBytes final : public ByteSource {
public:
    FileBytes(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    ~FileBytes() override { ::close(fd_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    int read(std::uint8_t* buf, int size) override {
        for (;;) {
            // pread reads at pos_ and leaves the descriptor's own offset alone. When a signal
            // interrupts the call nothing was read, so it is repeated with the same pos_.
            const ssize_t n = ::pread(fd_, buf, static_cast<std::size_t>(size), pos_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed_ = true;
                return -1;
            }
            pos_ += n;
            return static_cast<int>(n);
        }
    }
    bool seek(std::int64_t pos) override {
        if (pos < 0) return false;
        pos_ = std::min(pos, size_);
        return true;
    }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return size_; }
    bool failed() const override { return failed_; }

private:
    int fd_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
    bool failed_ = false;
};

class DiscBytes final : public ByteSource {
public:
    explicit DiscBytes(const DiscFileInfo& file) : file_(file) {}
    int read(std::uint8_t* buf, int size) override {
        std::size_t got = 0;
        if (read_disc_file(file_, static_cast<std::uint64_t>(pos_), std::span<std::uint8_t>(buf, static_cast<std::size_t>(size)),
                           got) != CdStatus::ok) {
            failed_ = true;
            return -1;
        }
        pos_ += static_cast<std::int64_t>(got);
        return static_cast<int>(got);
    }
    bool seek(std::int64_t pos) override {
        if (pos < 0) return false;
        pos_ = std::min(pos, size());
        return true;
    }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(file_.size_bytes); }
    bool failed() const override { return failed_; }

private:
    DiscFileInfo file_;
    std::int64_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> open_file_bytes(const std::string& path) {
    // Only a regular file: a FIFO or a device would hold the player for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct ::stat st {};
    // The check is made on the open descriptor, so it holds for the very file that will be read.
    // Nothing owns the descriptor until FileBytes takes it, hence the close by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileBytes>(fd, static_cast<std::int64_t>(st.st_size));
}

std::unique_ptr<ByteSource> open_disc_bytes(const DiscFileInfo& file) { return std::make_unique<DiscBytes>(file); }

bool tail_is_garbage(ByteSource& bytes, std::int64_t from) {
    return tail_is_garbage(bytes.size(), from, [&](std::int64_t at, std::uint8_t* buf, int n) {
        // A refused seek gives -1 and ends the look with false; a failed read counts as 0 bytes
        // and the other probes go on. The source's position is left wherever the last probe put
        // it.
        if (!bytes.seek(at)) return -1;
        return std::max(0, bytes.read(buf, n));
    });
}

}  // namespace plat::mpeg
