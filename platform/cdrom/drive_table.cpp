// The table of drive letters and the requests to one drive.
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/cdrom/drive.h"
#include "platform/cdrom/mount_table.h"
#include "platform/cdrom/sources.h"

namespace plat {
namespace {

// The state shared by all drives. A slot's index is the drive number and a null slot is a free
// letter. The functions here hold this mutex just long enough to look up or change a slot, then
// release it before taking a Drive's own mutex, so slow disc work on one drive does not block the
// table and the two locks are not nested.
struct Table {
    std::mutex mutex;
    std::array<std::shared_ptr<Drive>, kDriveCount> slots;
    int preferred = -1;
    std::vector<std::string> failures;
};

// Built on the first call, which the language makes safe between threads. The mutex inside is not
// recursive, so a function that holds it must not call another one here that locks.
Table& table() {
    static Table t;
    return t;
}

// With the table mutex held: the first free letter from D:, or -1.
int free_slot(const Table& t) {
    // Automatic choice starts at kFirstMountLetterDrive. Lower numbers can still be filled by
    // passing one to mount_drive_source.
    for (int d = kFirstMountLetterDrive; d < kDriveCount; ++d)
        if (!t.slots[d]) return d;
    return -1;
}

// Device paths compare by what they name: /dev/cdrom and /dev/sr0 are one drive.
std::string canonical_path(const std::string& path) {
    // Follows symbolic links as far as the path exists. If that fails the text is compared as
    // given.
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

// With the table mutex held: the drive whose device is `path`, or -1.
int device_slot(const Table& t, const std::string& path) {
    // Image drives are passed over by the is_device() test, so an image path does not match here
    // even when it is mounted.
    const std::string want = canonical_path(path);
    for (int d = 0; d < kDriveCount; ++d)
        if (t.slots[d] && t.slots[d]->source && t.slots[d]->source->is_device() &&
            canonical_path(t.slots[d]->source->name()) == want)
            return d;
    return -1;
}

}  // namespace

// Call with the drive's mutex held. Raising the serial lets a holder of an older value see that
// the disc may be another one; clearing root_known makes the recorded root position and size void,
// and the cached directories go with it.
void Drive::forget_disc() {
    ++serial;
    root_known = false;
    directories.clear();
}

// The order decides the answer: an ejected image reports no_disc without its source being asked. A
// media change drops the cached file system even when the status is not ok, so nothing of the old
// disc outlives its removal.
CdStatus Drive::ready() {
    if (!source) return CdStatus::not_mounted;
    if (tray_open) return CdStatus::no_disc;
    bool changed = false;
    const CdStatus st = source->check_media(changed);
    if (changed) forget_disc();
    return st;
}

// Hands out a shared copy, so the drive stays alive for the caller even if it is unmounted
// meanwhile. Null covers both a bad number and an empty slot.
std::shared_ptr<Drive> get_drive(int drive) {
    if (drive < 0 || drive >= kDriveCount) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.slots[drive];
}

// Gives a letter to each listed device that has none yet and can be opened, and returns how many
// were added. A second run skips those already mounted.
int scan_real_drives() {
    int added = 0;
    for (const std::string& device : list_cd_devices()) {
        {
            // This block only decides whether opening is worthwhile. The lock ends before the
            // device is opened, and mount_drive_source looks for a free slot again under its own
            // lock.
            Table& t = table();
            std::lock_guard lock(t.mutex);
            if (device_slot(t, device) >= 0 || free_slot(t) < 0) continue;
        }
        std::string error;
        auto source = open_libcdio_source(device, LibcdioKind::device, nullptr, error);
        if (source && mount_drive_source(std::move(source))) ++added;
    }
    return added;
}

// Looks for a drive that already has the device, then opens the source without any lock, mounts it
// and records its absolute path if it is an image. Asking again for a mounted device returns its
// existing number.
MountResult mount_source(const std::string& path) {
    // The folder a disc is mounted on stands for its drive, which keeps its letter.
    std::string device = path;
    struct stat st {};
    if (std::string behind, why; ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                                 disc_behind_folder(path, behind, why))
        device = behind;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        if (const int d = device_slot(t, device); d >= 0) return MountResult{d, {}, {}};
        if (free_slot(t) < 0) return MountResult{-1, path + ": no free drive letter", {}};
    }
    std::string error;
    auto source = open_source(path, error);
    const bool opened = source != nullptr;
    // The note, kind and name are read now because the source is moved into the drive below and
    // this pointer is then null.
    const std::string note = opened ? source->note() : std::string();
    const bool is_device = opened && source->is_device();
    const std::string image = opened ? source->name() : path;
    MountResult r = opened ? mount_drive_source(std::move(source)) : MountResult{-1, error, {}};
    if (r && !note.empty()) r.note = printable(path) + ": " + note;
    if (r && !is_device) {
        // The player moves to its own folder after start-up: a relative name would then name
        // another file.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(image, ec);
        // The drive is fetched again by number, since it could have been unmounted between the two
        // steps.
        if (auto d = get_drive(r.drive)) {
            std::lock_guard lock(d->mutex);
            // In /data, the name films/../a.cue is kept as /data/a.cue.
            d->image_path = ec ? image : absolute.lexically_normal().string();
        }
    }
    if (!r) {
        // Errors from mounting, such as "no free drive letter", name no file, so the path is put
        // in front; those from open_source are passed on as they came.
        if (opened) r.error = printable(path) + ": " + r.error;
        Table& t = table();
        std::lock_guard lock(t.mutex);
        // The list holds at most 16 lines until take_mount_failures empties it; later failures are
        // still returned to the caller.
        if (t.failures.size() < 16) t.failures.push_back(r.error);
    }
    return r;
}

// A number outside the table clears the preference. The slot need not be filled.
void set_preferred_drive(int drive) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.preferred = drive >= 0 && drive < kDriveCount ? drive : -1;
}

int preferred_drive() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.preferred;
}

// Lists every drive number, mounted or not, with the preferred one moved to the front: with 3
// preferred the order is 3, 0, 1, 2, then from 4 on.
std::vector<int> drives_in_search_order() {
    const int first = preferred_drive();
    std::vector<int> out;
    if (first >= 0) out.push_back(first);
    for (int d = 0; d < kDriveCount; ++d)
        if (d != first) out.push_back(d);
    return out;
}

// Reading empties the list, so each failure is handed out once.
std::vector<std::string> take_mount_failures() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return std::exchange(t.failures, {});
}

// A negative `drive` asks for the first free letter; a given one must be in range and empty, as a
// mounted drive is not replaced. The source is owned by the parameter, so a refusal closes it on
// return.
MountResult mount_drive_source(std::unique_ptr<DriveSource> source, int drive) {
    if (!source) return MountResult{-1, "no source", {}};
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (drive < 0) drive = free_slot(t);
    if (drive < 0 || drive >= kDriveCount) return MountResult{-1, "no free drive letter", {}};
    if (t.slots[drive]) return MountResult{-1, "the drive letter is in use", {}};
    // The drive is filled in before it enters the table, so no other thread can find one without a
    // source.
    auto d = std::make_shared<Drive>();
    d->source = std::move(source);
    t.slots[drive] = std::move(d);
    return MountResult{drive, {}, {}};
}

void unmount_drive(int drive) {
    if (drive < 0 || drive >= kDriveCount) return;
    // Declared outside the locked block so that, if this is the last reference, the source is
    // closed after the table mutex is released.
    std::shared_ptr<Drive> old;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        old = std::move(t.slots[drive]);
    }
    // A reader still holding the drive finishes with it; the source closes with the last user.
}

// Each step takes the table mutex itself, so none may be held here. The preference and the
// collected failures are dropped too, leaving the table as at the start.
void unmount_all() {
    for (int d = 0; d < kDriveCount; ++d) unmount_drive(d);
    set_preferred_drive(-1);
    take_mount_failures();
}

bool is_cd_drive(int drive) { return get_drive(drive) != nullptr; }

std::vector<int> cd_drives() {
    std::vector<int> out;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (int d = 0; d < kDriveCount; ++d)
        if (t.slots[d]) out.push_back(d);
    return out;
}

// Empty both for a number without a drive and for a real device.
std::string drive_image_path(int drive) {
    auto d = get_drive(drive);
    if (!d) return "";
    std::lock_guard lock(d->mutex);
    return d->image_path;
}

std::string drive_source_name(int drive) {
    auto d = get_drive(drive);
    if (!d) return "";
    std::lock_guard lock(d->mutex);
    return d->source->name();
}

// The range is tested first because get_drive returns null for a bad number as well, and callers
// are told bad_drive and not_mounted apart. The other requests below that return a status follow
// the same pattern: find the drive, lock it, check the disc, then ask the source.
CdStatus drive_track_range(int drive, TrackRange& out) {
    if (drive < 0 || drive >= kDriveCount) return CdStatus::bad_drive;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    std::lock_guard lock(d->mutex);
    const CdStatus st = d->ready();
    return st == CdStatus::ok ? d->source->track_range(out) : st;
}

CdStatus drive_track_info(int drive, int track, TrackInfo& out) {
    if (drive < 0 || drive >= kDriveCount) return CdStatus::bad_drive;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    std::lock_guard lock(d->mutex);
    const CdStatus st = d->ready();
    return st == CdStatus::ok ? d->source->track_info(track, out) : st;
}

// Asks about the source alone, without ready(), so the answer does not depend on a disc being in.
bool drive_skips_raw_test(int drive) {
    auto d = get_drive(drive);
    if (!d) return false;
    std::lock_guard lock(d->mutex);
    return !d->source->has_raw_sectors();
}

// The drive's mutex is held through the read, so an eject or another read of the same drive waits
// until it is done.
CdStatus drive_read_raw_sector(int drive, std::int32_t lsn, std::span<std::uint8_t, kRawSectorBytes> out) {
    if (drive < 0 || drive >= kDriveCount) return CdStatus::bad_drive;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    std::lock_guard lock(d->mutex);
    const CdStatus st = d->ready();
    return st == CdStatus::ok ? d->source->read_raw_sector(lsn, out) : st;
}

CdStatus drive_read_audio_sectors(int drive, std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out) {
    if (drive < 0 || drive >= kDriveCount) return CdStatus::bad_drive;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    std::lock_guard lock(d->mutex);
    const CdStatus st = d->ready();
    return st == CdStatus::ok ? d->source->read_audio_sectors(lsn, count, out) : st;
}

// Nothing is changed unless the source agrees. An image has no tray of its own, so tray_open
// stands in for it and makes ready() report no_disc; a device reports its own state through
// check_media.
CdStatus drive_eject(int drive) {
    if (drive < 0 || drive >= kDriveCount) return CdStatus::bad_drive;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    std::lock_guard lock(d->mutex);
    const CdStatus st = d->source->eject();
    if (st != CdStatus::ok) return st;
    if (!d->source->is_device()) d->tray_open = true;
    d->forget_disc();
    return CdStatus::ok;
}

CdStatus drive_close_tray(int drive) {
    if (drive < 0 || drive >= kDriveCount) return CdStatus::bad_drive;
    auto d = get_drive(drive);
    if (!d) return CdStatus::not_mounted;
    std::lock_guard lock(d->mutex);
    const CdStatus st = d->source->close_tray();
    if (st != CdStatus::ok) return st;
    // Closing an image that was not ejected changes nothing and keeps its serial. A device is
    // treated as changed each time, because its disc may have been swapped while the tray was out.
    if (d->tray_open || d->source->is_device()) {
        d->tray_open = false;
        d->forget_disc();
    }
    return CdStatus::ok;
}

// A new drive starts at serial 1, so 0 is the answer for a number without a drive.
std::uint32_t drive_disc_serial(int drive) {
    auto d = get_drive(drive);
    if (!d) return 0;
    std::lock_guard lock(d->mutex);
    return d->serial;
}

}  // namespace plat
