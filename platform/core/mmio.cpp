// mmio file input over native files and files of a disc in a CD-ROM drive.
#include "platform/mmio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/cdrom.h"

namespace win {
namespace {

// Size of the read-ahead window, and also the limit from which a read bypasses it.
constexpr std::size_t kBufferBytes = 16 * 1024;
// The largest position and size that a 32-bit signed LONG can report.
constexpr std::int64_t kMaxPosition = 0x7FFFFFFF;

// A file without a position of its own: every read names its offset. The position and the
// buffering belong to Handle, so both kinds of file share that code.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    virtual std::int64_t size() const = 0;
    // Reads at an absolute offset; returns the count or -1.
    virtual std::int64_t read_at(std::int64_t offset, std::uint8_t* out, std::size_t count) = 0;
};

// Owns the descriptor and closes it on destruction; copying is forbidden because two owners would
// close it twice. The size is the one seen at opening and does not follow a file that grows later.
class NativeFile final : public OpenFile {
public:
    NativeFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    ~NativeFile() override { ::close(fd_); }
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    std::int64_t size() const override { return size_; }
    // Goes on after short reads until the count is met or the file ends. An error after some bytes
    // returns those bytes, and the next call at the new offset meets the error itself.
    std::int64_t read_at(std::int64_t offset, std::uint8_t* out, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                // A signal interrupted the call before any data came, so it is simply tried again.
                if (errno == EINTR) continue;
                return done > 0 ? static_cast<std::int64_t>(done) : -1;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(done);
    }

private:
    int fd_;
    std::int64_t size_;
};

// Keeps a copy of the directory information and holds nothing open, so there is nothing to close.
class DiscFile final : public OpenFile {
public:
    explicit DiscFile(const plat::DiscFileInfo& info) : info_(info) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(info_.size_bytes); }
    std::int64_t read_at(std::int64_t offset, std::uint8_t* out, std::size_t count) override {
        std::size_t got = 0;
        const plat::CdStatus st = plat::read_disc_file(info_, static_cast<std::uint64_t>(offset),
                                                       std::span<std::uint8_t>(out, count), got);
        return st == plat::CdStatus::ok ? static_cast<std::int64_t>(got) : -1;
    }

private:
    plat::DiscFileInfo info_;
};

// A handle: the file, the position and a read-ahead window.
struct Handle {
    std::unique_ptr<OpenFile> file;
    std::int64_t position = 0;
    std::vector<std::uint8_t> buffer;
    // The file offset of buffer[0]. The window covers buffer_start up to, but not including,
    // buffer_start + buffer_len; a length of 0 makes the first read fill it.
    std::int64_t buffer_start = 0;
    std::size_t buffer_len = 0;
};

// The mutex guards the table and the numbering, not the contents of a Handle.
struct HandleTable {
    std::mutex mutex;
    std::map<HMMIO, std::shared_ptr<Handle>> open;
    HMMIO next = 1;
};

HandleTable& handles() {
    static HandleTable t;
    return t;
}

// Hands out a shared owner, so a Handle in use stays alive even if mmioClose takes it out of the
// table meanwhile.
std::shared_ptr<Handle> find(HMMIO h) {
    HandleTable& t = handles();
    std::lock_guard lock(t.mutex);
    auto it = t.open.find(h);
    return it == t.open.end() ? nullptr : it->second;
}

std::unique_ptr<OpenFile> open_file(const char* filename) {
    if (plat::is_disc_path(filename)) {
        plat::DiscFileInfo info;
        if (plat::find_disc_file(filename, info) != plat::CdStatus::ok || info.directory) return nullptr;
        return std::make_unique<DiscFile>(info);
    }
    // Without O_NONBLOCK a FIFO would hold the player until a writer comes; only a regular file
    // is kept, and for one the flag changes nothing.
    const int fd = ::open(filename, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct ::stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<NativeFile>(fd, static_cast<std::int64_t>(st.st_size));
}

}  // namespace

HMMIO mmioOpen(const char* filename, MMIOINFO* /*info*/, DWORD flags) {
    if (filename == nullptr || *filename == '\0') return 0;
    // Input only: a request for write access fails before the file is touched.
    if ((flags & (MMIO_WRITE | MMIO_READWRITE)) != 0) return 0;
    // Done before the table is locked, so a slow drive does not hold up calls on other handles.
    auto file = open_file(filename);
    if (!file) return 0;
    auto h = std::make_shared<Handle>();
    h->file = std::move(file);
    HandleTable& t = handles();
    std::lock_guard lock(t.mutex);
    // The cap leaves a free number for the search below, which skips 0, the value for failure, and
    // numbers still open after the counter has wrapped.
    if (t.open.size() >= 0xFFFE) return 0;
    while (t.next == 0 || t.open.count(t.next) != 0) ++t.next;
    const HMMIO id = t.next++;
    t.open.emplace(id, std::move(h));
    return id;
}

// Returns the number of bytes copied, 0 at the end of the file and -1 for bad arguments or an
// error before the first byte. An error later on returns what was already copied.
LONG mmioRead(HMMIO hmmio, char* buffer, LONG cch) {
    auto h = find(hmmio);
    if (!h || cch < 0 || (buffer == nullptr && cch > 0)) return -1;
    auto* out = reinterpret_cast<std::uint8_t*>(buffer);
    std::size_t want = static_cast<std::size_t>(cch);
    std::size_t done = 0;
    while (want > 0) {
        if (h->position >= h->file->size()) break;
        const bool in_window = h->position >= h->buffer_start &&
                               h->position < h->buffer_start + static_cast<std::int64_t>(h->buffer_len);
        if (!in_window) {
            // The test uses what is still wanted, so a large read first drains the window and then
            // goes direct if enough remains.
            if (want >= kBufferBytes) {
                // A large read goes straight into the caller's buffer.
                const std::int64_t n = h->file->read_at(h->position, out + done, want);
                if (n < 0) return done > 0 ? static_cast<LONG>(done) : -1;
                if (n == 0) break;
                done += static_cast<std::size_t>(n);
                want -= static_cast<std::size_t>(n);
                h->position += n;
                continue;
            }
            h->buffer.resize(kBufferBytes);
            const std::int64_t n = h->file->read_at(h->position, h->buffer.data(), kBufferBytes);
            if (n < 0) return done > 0 ? static_cast<LONG>(done) : -1;
            if (n == 0) break;
            h->buffer_start = h->position;
            h->buffer_len = static_cast<std::size_t>(n);
        }
        const std::size_t within = static_cast<std::size_t>(h->position - h->buffer_start);
        // At position 16000 with a window of 0 to 16384, a read of 1000 takes 384 bytes here; the
        // next turn refills from 16384 and gives the other 616.
        const std::size_t take = std::min(want, h->buffer_len - within);
        std::memcpy(out + done, h->buffer.data() + within, take);
        done += take;
        want -= take;
        h->position += static_cast<std::int64_t>(take);
    }
    return static_cast<LONG>(done);
}

LONG mmioSeek(HMMIO hmmio, LONG offset, int origin) {
    auto h = find(hmmio);
    if (!h) return -1;
    std::int64_t base = 0;
    switch (origin) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = h->position; break;
        case SEEK_END: base = h->file->size(); break;
        default: return -1;
    }
    // Worked out in 64 bits, so adding the offset cannot overflow before the range check. In a
    // file of 100 bytes, SEEK_END with -10 gives 90.
    const std::int64_t target = base + offset;
    if (target < 0 || target > kMaxPosition) return -1;
    // Only the position moves; mmioRead finds out whether the window still covers it. A position
    // past the end is accepted, and reading there gives 0 bytes.
    h->position = target;
    return static_cast<LONG>(target);
}

MMRESULT mmioClose(HMMIO hmmio, UINT /*flags*/) {
    // Declared outside the locked block, so the file is closed after the mutex is released, or
    // later still if a read on another thread shares the Handle.
    std::shared_ptr<Handle> h;
    {
        HandleTable& t = handles();
        std::lock_guard lock(t.mutex);
        auto it = t.open.find(hmmio);
        if (it == t.open.end()) return MMSYSERR_INVALHANDLE;
        h = std::move(it->second);
        t.open.erase(it);
    }
    return MMSYSERR_NOERROR;
}

// Fills a local result and copies it out only on success, so a failure leaves the caller's buffer
// untouched. The buffer may be null when only existence matters.
int stat(const char* path, FILESTAT* buffer) {
    if (path == nullptr || *path == '\0') return -1;
    FILESTAT result;
    if (plat::is_disc_path(path)) {
        plat::DiscFileInfo info;
        if (plat::find_disc_file(path, info) != plat::CdStatus::ok) return -1;
        result.st_mode = info.directory ? STAT_DIRECTORY : STAT_REGULAR;
        result.st_size = info.directory ? 0 : static_cast<LONG>(std::min<std::uint64_t>(info.size_bytes, kMaxPosition));
    } else {
        struct ::stat st {};
        if (::stat(path, &st) != 0) return -1;
        if (S_ISDIR(st.st_mode)) {
            result.st_mode = STAT_DIRECTORY;
        } else if (S_ISREG(st.st_mode)) {
            result.st_mode = STAT_REGULAR;
            // A size beyond LONG is cut to the maximum: a 3 GiB file reports 2147483647 instead of
            // a negative number.
            result.st_size = static_cast<LONG>(std::min<std::int64_t>(st.st_size, kMaxPosition));
        } else {
            // Devices, FIFOs and sockets count as not found.
            return -1;
        }
    }
    if (buffer != nullptr) *buffer = result;
    return 0;
}

}  // namespace win
