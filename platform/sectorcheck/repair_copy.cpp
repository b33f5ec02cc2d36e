/*
 * Builds a .bin and cue sheet pair from sectors that arrive in any order. The calls run open,
 * write as often as needed, then finish: open derives both names and creates the temporary .bin,
 * write places each run at its own offset, and finish writes the sheet and renames both files. A
 * failed write is remembered in failed_ and makes finish refuse. While bin_tmp_ is not empty, the
 * destructor deletes the file it names.
 */
#include "platform/sectorcheck/repair_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cdrom/sector.h"
#include "platform/text_safety.h"
#include "platform/i18n.h"

namespace plat::sectorcheck {
namespace {

// Only s is lowered, so the suffix must be given in lower case.
bool ends_with_ci(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// True when `path` is a file this process has open: the source's own image files. The copy
// must not replace one of them.
bool is_open_here(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return false;
    bool found = false;
    // Each entry is a descriptor number. Device and inode are compared instead of names, so a link
    // or another spelling of the path is still recognised.
    while (const dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (e->d_name[0] == '.') continue;
        if (::fstat(std::atoi(e->d_name), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            found = true;
    }
    ::closedir(dir);
    return found;
}

// Minutes, seconds and frames at 75 frames a second, with no pregap added: lsn 4516 gives
// 01:00:16.
std::string msf(std::int32_t lsn) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", lsn / (60 * 75), (lsn / 75) % 60, lsn % 75);
    return text;
}

std::string file_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool RepairCopy::open(const std::string& path, std::string& error) {
    std::string stem;
    if (ends_with_ci(path, ".cue") || ends_with_ci(path, ".bin")) stem = path.substr(0, path.size() - 4);
    else {
        error = fill(_("{}: the corrected copy is a cue sheet and its .bin: name it NAME.cue or NAME.bin"),
                     printable(path));
        return false;
    }
    cue_ = stem + ".cue";
    bin_ = stem + ".bin";
    // Both names are tested before anything is created, since the path given may name either half
    // of the pair.
    for (const std::string& p : {cue_, bin_})
        if (is_open_here(p)) {
            error = fill(_("{}: is a file of the disc being checked; the source is never written"), printable(p));
            return false;
        }
    // Only the file name goes between quotes in the sheet, so a quote in a directory name does no
    // harm.
    if (file_name(bin_).find('"') != std::string::npos) {
        error = fill(_("{}: a name with a double quote cannot stand in a cue sheet"), printable(bin_));
        return false;
    }
    bin_tmp_ = bin_ + ".part";
    const int fd = ::open(bin_tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = fill(_("{}: cannot be written ({})"), printable(bin_tmp_), std::strerror(errno));
        // Emptied so that the destructor does not delete a file this object never opened.
        bin_tmp_.clear();
        return false;
    }
    fd_ = FileHandle(fd);
    return true;
}

// The offset comes from lsn alone, so threads share the descriptor without a common file position.
// Short writes go on from where they stopped, and an interrupted one is retried. A result of zero
// counts as failure, or the loop might never end.
bool RepairCopy::write(std::int32_t lsn, std::span<const std::uint8_t> sectors) {
    std::size_t done = 0;
    const std::uint64_t at = static_cast<std::uint64_t>(lsn) * kRawSectorBytes;
    while (done < sectors.size()) {
        const ssize_t n = ::pwrite(fd_.get(), sectors.data() + done, sectors.size() - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RepairCopy::finish(const std::vector<TrackInfo>& tracks, const std::vector<std::uint8_t>& modes,
                        std::string& error) {
    // The data is flushed before the rename, so the final name is not given to a .bin whose write
    // failed.
    if (failed_ || ::fsync(fd_.get()) != 0) {
        error = fill(_("{}: the corrected copy could not be written whole"), printable(bin_tmp_));
        return false;
    }
    std::string sheet = "FILE \"" + file_name(bin_) + "\" BINARY\n";
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const TrackInfo& t = tracks[i];
        char head[32];
        std::snprintf(head, sizeof head, "  TRACK %02d ", t.number);
        // A track without a recorded mode is taken as Mode 2. For data tracks, any value other
        // than 1 also gives MODE2/2352.
        const std::uint8_t mode = i < modes.size() ? modes[i] : 2;
        sheet += head;
        sheet += !(t.control & kControlData) ? "AUDIO\n" : mode == 1 ? "MODE1/2352\n" : "MODE2/2352\n";
        // The position in the .bin equals the lsn, because write puts sector n at n times the
        // sector size.
        sheet += "    INDEX 01 " + msf(t.start_lsn) + "\n";
    }
    const std::string cue_tmp = cue_ + ".part";
    FILE* f = std::fopen(cue_tmp.c_str(), "w");
    if (f == nullptr || std::fputs(sheet.c_str(), f) < 0 || std::fclose(f) != 0) {
        error = fill(_("{}: cannot be written"), printable(cue_tmp));
        ::unlink(cue_tmp.c_str());
        return false;
    }
    if (::rename(bin_tmp_.c_str(), bin_.c_str()) != 0 || ::rename(cue_tmp.c_str(), cue_.c_str()) != 0) {
        error = fill(_("{}: the corrected copy cannot be put in place ({})"), printable(bin_), std::strerror(errno));
        ::unlink(cue_tmp.c_str());
        return false;
    }
    // The temporary name no longer exists, so the destructor has nothing to remove.
    bin_tmp_.clear();
    return true;
}

RepairCopy::~RepairCopy() {
    if (!bin_tmp_.empty()) ::unlink(bin_tmp_.c_str());
}

}  // namespace plat::sectorcheck
