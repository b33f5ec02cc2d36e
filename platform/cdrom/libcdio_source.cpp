// Drive sources through libcdio: real drives, cue/bin, cdrdao and Nero images.
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/cdrom/sector.h"
#include "platform/cdrom/sources.h"
#include "platform/i18n.h"

namespace plat {
namespace {

// Reads discs and disc images through one libcdio handle per source. Opening fills a track table
// and an end sector, and the range checks and the choice between data and audio in later reads
// rest on these. For a device, check_media drops and reopens the handle when the disc changes,
// while an image keeps the one it was opened with. Libcdio's log goes to a handler that keeps the
// last warning per thread, and a failed open uses it as the error text; open_libcdio_source
// therefore empties it before it opens anything.
thread_local std::string g_last_message;

// Runs on the thread that made the libcdio call, so that thread finds its own message. A later
// warning replaces an earlier one, and lower levels are dropped.
void quiet_log(cdio_log_level_t level, const char* message) {
    if (level >= CDIO_LOG_WARN && message != nullptr) g_last_message = message;
}

struct CdioCloser {
    void operator()(CdIo_t* p) const {
        if (p != nullptr) cdio_destroy(p);
    }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioCloser>;

driver_id_t driver_of(LibcdioKind kind) {
    switch (kind) {
        case LibcdioKind::bincue: return DRIVER_BINCUE;
        case LibcdioKind::cdrdao: return DRIVER_CDRDAO;
        case LibcdioKind::nrg: return DRIVER_NRG;
        case LibcdioKind::device: break;
    }
    return DRIVER_DEVICE;
}

class LibcdioSource final : public DriveSource {
public:
    // With a sheet the track table is filled here, before the image is opened, and read_toc then
    // only checks it against libcdio. The sheet itself is not kept, so it need not outlive the
    // constructor.
    LibcdioSource(std::string path, LibcdioKind kind, const CueSheet* sheet)
        : path_(std::move(path)), kind_(kind) {
        if (sheet != nullptr) {
            for (const CueTrack& t : sheet->tracks)
                tracks_.push_back({t.number, t.control, t.start_lsn, t.length_sectors});
            sheet_tracks_ = true;
        }
    }

    // Opens the handle and reads the table of contents. False with a reason.
    bool open(std::string& error) {
        // The reset closes any handle held before. If read_toc fails afterwards the new handle
        // stays open, so success must be judged by the return value and not by handle_.
        handle_.reset(cdio_open(path_.c_str(), driver_of(kind_)));
        if (!handle_) {
            error = take_libcdio_message();
            if (error.empty())
                error = kind_ == LibcdioKind::device ? _("cannot open the device") : _("not a readable image");
            return false;
        }
        return read_toc(error);
    }

    std::string name() const override { return path_; }
    bool is_device() const override { return kind_ == LibcdioKind::device; }

    // For a device this is where a new disc is noticed: it may replace the handle, the tracks and
    // the end sector, so values taken from them earlier no longer hold when changed comes back
    // true.
    CdStatus check_media(bool& changed) override {
        changed = false;
        if (kind_ != LibcdioKind::device) return CdStatus::ok;
        // Only the answer 1 means a change; 0 and the negative error codes leave the handle in
        // place.
        if (handle_ && cdio_get_media_changed(handle_.get()) == 1) {
            handle_.reset();
            changed = true;
        }
        if (!handle_) {
            std::string ignored;
            // Set before the attempt, so a drive without a handle reports a change whether or not
            // the reopening succeeds.
            changed = true;
            if (!open(ignored)) {
                handle_.reset();
                tracks_.clear();
                return CdStatus::no_disc;
            }
        }
        return tracks_.empty() ? CdStatus::no_disc : CdStatus::ok;
    }

    CdStatus track_range(TrackRange& out) override {
        if (tracks_.empty()) return CdStatus::no_disc;
        out.first = tracks_.front().number;
        out.last = tracks_.back().number;
        return CdStatus::ok;
    }

    CdStatus track_info(int track, TrackInfo& out) override {
        for (const TrackInfo& t : tracks_)
            if (t.number == track) {
                out = t;
                return CdStatus::ok;
            }
        // Tells an empty drive apart from a disc that lacks this track.
        return tracks_.empty() ? CdStatus::no_disc : CdStatus::bad_track;
    }

    std::int32_t end_lsn() override { return end_lsn_; }
    bool has_raw_sectors() const override { return true; }

    // Tries the full raw read first and falls back to a Mode 2 read for data sectors only. A data
    // sector is accepted from the first way only if its header names this lsn, so a driver that
    // returns a neighbouring sector is not believed.
    CdStatus read_raw_sector(std::int32_t lsn, std::span<std::uint8_t, kRawSectorBytes> out) override {
        if (!handle_) return CdStatus::no_disc;
        if (lsn < 0 || lsn >= end_lsn_) return CdStatus::out_of_range;
        const bool data = is_data_sector(lsn);
        if (kind_ == LibcdioKind::device && data) {
            // READ CD with sync, all headers, user data and EDC/ECC: the whole raw sector.
            if (mmc_read_cd(handle_.get(), out.data(), lsn, CDIO_MMC_READ_TYPE_ANY, false, true, 3,
                            true, true, 0, 0, kRawSectorBytes, 1) == DRIVER_OP_SUCCESS &&
                sector::header_matches(out, lsn))
                return CdStatus::ok;
        } else if (cdio_read_audio_sectors(handle_.get(), out.data(), lsn, 1) == DRIVER_OP_SUCCESS) {
            // Audio has no header to compare, so there the driver's result code decides.
            if (!data || sector::header_matches(out, lsn)) return CdStatus::ok;
        }
        // Audio has no second way to be read.
        if (!data) return CdStatus::read_error;
        // A Mode 2 sector the driver keeps without sync and header (2336-byte images, drives
        // that refuse READ CD): the header is rebuilt, the rest is as read.
        // The subheader is recorded twice. The two copies start out different, so a driver
        // that reports success without writing anything is caught.
        std::uint8_t m2[2336];
        std::memset(m2, 0, sizeof m2);
        // Bytes 0 to 3 become A0 to A3 and bytes 4 to 7 become A4 to A7, so an untouched buffer
        // fails the comparison below.
        for (std::uint8_t i = 0; i < 8; ++i) m2[i] = static_cast<std::uint8_t>(0xA0 + i);
        if (cdio_read_mode2_sector(handle_.get(), m2, lsn, true) != DRIVER_OP_SUCCESS) return CdStatus::read_error;
        if (std::memcmp(m2, m2 + 4, 4) != 0) return CdStatus::read_error;
        sector::write_header(out, lsn, 2);
        // The 16 bytes of sync and header come from write_header; these 2336 follow them and fill
        // the 2352 of a raw sector.
        std::memcpy(out.data() + kSubheaderOffset, m2, sizeof m2);
        return CdStatus::ok;
    }

    // A drive reads a run of data sectors in READ CD commands of up to 16 sectors; a command
    // that fails, or a sector that is not the one asked for, sends the run sector by sector,
    // where each failing sector is told apart.
    CdStatus read_raw_sectors(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out) override {
        if (!handle_) return CdStatus::no_disc;
        if (count == 0 || out.size() / kRawSectorBytes < count) return CdStatus::bad_argument;
        // The sum is done in 64 bits, so a large count cannot wrap back into range.
        if (lsn < 0 || static_cast<std::int64_t>(lsn) + count > end_lsn_) return CdStatus::out_of_range;
        // An image gains nothing from grouped commands, which go to a drive.
        if (kind_ != LibcdioKind::device) return DriveSource::read_raw_sectors(lsn, count, out);
        constexpr std::uint32_t kBlocksPerCommand = 16;
        for (std::uint32_t done = 0; done < count;) {
            // For 40 sectors the commands cover 16, 16 and 8.
            const std::uint32_t n = std::min(kBlocksPerCommand, count - done);
            const std::int32_t at = lsn + static_cast<std::int32_t>(done);
            std::uint8_t* dest = out.data() + static_cast<std::size_t>(done) * kRawSectorBytes;
            // Only the two ends are looked up in the track table; an audio sector between them has
            // no matching header and fails the check below.
            bool whole = is_data_sector(at) && is_data_sector(at + static_cast<std::int32_t>(n) - 1) &&
                         mmc_read_cd(handle_.get(), dest, at, CDIO_MMC_READ_TYPE_ANY, false, true, 3, true, true, 0, 0,
                                     kRawSectorBytes, n) == DRIVER_OP_SUCCESS;
            for (std::uint32_t i = 0; whole && i < n; ++i)
                whole = sector::header_matches(std::span<const std::uint8_t, kRawSectorBytes>(dest + i * kRawSectorBytes,
                                                                                               kRawSectorBytes),
                                               at + static_cast<std::int32_t>(i));
            if (!whole) {
                // Repeats just this group and overwrites what the command left in dest. Groups
                // already done are kept, and the next one tries a single command again.
                const CdStatus st = DriveSource::read_raw_sectors(at, n, std::span<std::uint8_t>(dest, n * kRawSectorBytes));
                if (st != CdStatus::ok) return st;
            }
            done += n;
        }
        return CdStatus::ok;
    }

    // Leaves the kind of track unchecked and compares no headers; the whole run is one request
    // that succeeds or fails together.
    CdStatus read_audio_sectors(std::int32_t lsn, std::uint32_t count, std::span<std::uint8_t> out) override {
        if (!handle_) return CdStatus::no_disc;
        if (count == 0 || out.size() / kRawSectorBytes < count) return CdStatus::bad_argument;
        if (lsn < 0 || static_cast<std::int64_t>(lsn) + count > end_lsn_) return CdStatus::out_of_range;
        return cdio_read_audio_sectors(handle_.get(), out.data(), lsn, count) == DRIVER_OP_SUCCESS
                   ? CdStatus::ok
                   : CdStatus::read_error;
    }

    CdStatus eject() override {
        if (kind_ != LibcdioKind::device) return CdStatus::ok;
        // Without an open handle the drive is addressed by its path, so an empty tray can still be
        // opened.
        if (!handle_) return cdio_eject_media_drive(path_.c_str()) == DRIVER_OP_SUCCESS ? CdStatus::ok : CdStatus::tray_error;
        // cdio_eject_media may destroy the handle and set raw to null, so handle_ must give up
        // ownership first or it would be freed twice. If raw is still set afterwards, it is
        // destroyed here.
        CdIo_t* raw = handle_.release();
        const driver_return_code_t rc = cdio_eject_media(&raw);  // frees the handle
        if (raw != nullptr) cdio_destroy(raw);
        // Cleared even if the eject failed, since the handle is gone either way; the next
        // check_media opens the drive anew.
        tracks_.clear();
        return rc == DRIVER_OP_SUCCESS ? CdStatus::ok : CdStatus::tray_error;
    }

    CdStatus close_tray() override {
        if (kind_ != LibcdioKind::device) return CdStatus::ok;
        // The handle is closed before the tray moves. Nothing is reopened here: check_media finds
        // no handle and reads the new disc.
        handle_.reset();
        tracks_.clear();
        // Passed by address because libcdio may write the driver it settled on.
        driver_id_t driver = DRIVER_DEVICE;
        return cdio_close_tray(path_.c_str(), &driver) == DRIVER_OP_SUCCESS ? CdStatus::ok : CdStatus::tray_error;
    }

private:
    // Walks from the last track back, so the first start at or below lsn is the track that holds
    // it. With starts 0 and 15000, sector 14999 belongs to the first track and 15000 to the
    // second. This needs the table in rising order.
    bool is_data_sector(std::int32_t lsn) const {
        for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it)
            if (lsn >= it->start_lsn) return (it->control & kControlData) != 0;
        // Before the first track's INDEX 01 (its pregap): as the first track.
        return !tracks_.empty() && (tracks_.front().control & kControlData) != 0;
    }

    // Needs an open handle. Sets end_lsn_ first, since the track checks below compare against it.
    bool read_toc(std::string& error) {
        const lsn_t end = cdio_get_disc_last_lsn(handle_.get());
        if (end == CDIO_INVALID_LSN || end <= 0) {
            error = kind_ == LibcdioKind::device ? _("no disc in the drive") : _("the image holds no sectors");
            tracks_.clear();
            return false;
        }
        end_lsn_ = end;
        const track_t first = cdio_get_first_track_num(handle_.get());
        const track_t last = cdio_get_last_track_num(handle_.get());
        // Track numbers on a CD run from 1 to 99, though the first need not be 1.
        if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK || first < 1 || last > 99 || last < first) {
            error = _("the table of contents cannot be read");
            tracks_.clear();
            return false;
        }
        if (sheet_tracks_) {
            // The checked sheet is the authority; libcdio must see the same tracks.
            if (static_cast<int>(last - first + 1) != static_cast<int>(tracks_.size())) {
                error = _("the image library reads a different number of tracks");
                return false;
            }
            // The end is only ever raised here, so the last track of the sheet lies wholly inside
            // the range that reads accept.
            if (end_lsn_ < tracks_.back().start_lsn + tracks_.back().length_sectors)
                end_lsn_ = tracks_.back().start_lsn + tracks_.back().length_sectors;
            return true;
        }
        tracks_.clear();
        for (int t = first; t <= last; ++t) {
            TrackInfo info;
            info.number = t;
            const track_format_t format = cdio_get_track_format(handle_.get(), static_cast<track_t>(t));
            // Any format other than audio counts as data, and is_data_sector later goes by this
            // bit.
            if (format != TRACK_FORMAT_AUDIO) info.control |= kControlData;
            if (cdio_get_track_copy_permit(handle_.get(), static_cast<track_t>(t)) == CDIO_TRACK_FLAG_TRUE)
                info.control |= kControlCopyPermitted;
            if (format == TRACK_FORMAT_AUDIO) {
                // Pre-emphasis and four channels have a meaning for audio tracks only.
                if (cdio_get_track_preemphasis(handle_.get(), static_cast<track_t>(t)) == CDIO_TRACK_FLAG_TRUE)
                    info.control |= kControlPreemphasis;
                if (cdio_get_track_channels(handle_.get(), static_cast<track_t>(t)) == 4)
                    info.control |= kControlFourChannel;
            }
            const lsn_t start = cdio_get_track_lsn(handle_.get(), static_cast<track_t>(t));
            if (start == CDIO_INVALID_LSN || start < 0 || start >= end_lsn_) {
                error = fill(_("track {} has no valid start"), std::to_string(t));
                tracks_.clear();
                return false;
            }
            info.start_lsn = start;
            tracks_.push_back(info);
        }
        // A track's length is known only once the next start is, hence the second pass. Starts 0
        // and 15000 with an end of 20000 give lengths 15000 and 5000.
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            const std::int32_t next = i + 1 < tracks_.size() ? tracks_[i + 1].start_lsn : end_lsn_;
            // Equal starts are refused too, so each track has at least one sector and the rising
            // order that is_data_sector needs is kept.
            if (next <= tracks_[i].start_lsn) {
                error = _("the tracks are out of order");
                tracks_.clear();
                return false;
            }
            tracks_[i].length_sectors = next - tracks_[i].start_lsn;
        }
        return true;
    }

    std::string path_;
    LibcdioKind kind_;
    CdioHandle handle_;
    std::vector<TrackInfo> tracks_;
    bool sheet_tracks_ = false;
    std::int32_t end_lsn_ = 0;
};

}  // namespace

// Libcdio has one handler for the whole process, so it is set once however many sources are
// opened, from whichever thread.
void install_libcdio_log() {
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(quiet_log); });
}

// Returns the calling thread's message and empties it, so it is reported once. The clear is needed
// because a moved-from string may still hold text.
std::string take_libcdio_message() {
    std::string m = std::move(g_last_message);
    g_last_message.clear();
    return m;
}

std::unique_ptr<DriveSource> open_libcdio_source(const std::string& path, LibcdioKind kind,
                                                 const CueSheet* sheet, std::string& error) {
    install_libcdio_log();
    take_libcdio_message();
    auto source = std::make_unique<LibcdioSource>(path, kind, sheet);
    if (kind == LibcdioKind::device) {
        // A drive without a disc is still a drive: it gets its letter and reads as empty.
        std::string ignored;
        // The result is not looked at. Without a disc the track table stays empty, track_range
        // answers no_disc, and check_media can pick up a disc later.
        source->open(ignored);
        return source;
    }
    // For an image a failed open is final: the source is destroyed and error holds the reason.
    if (!source->open(error)) return nullptr;
    return source;
}

std::vector<std::string> list_cd_devices() {
    install_libcdio_log();
    std::vector<std::string> out;
    char** list = cdio_get_devices(DRIVER_DEVICE);
    // A null list gives an empty result, the same as finding no drives.
    if (list == nullptr) return out;
    for (char** p = list; *p != nullptr; ++p) out.emplace_back(*p);
    // The names were copied above, so the library's list can be freed.
    cdio_free_device_list(list);
    // Warnings from probing the drives must not turn up as the reason of a later failure.
    take_libcdio_message();
    return out;
}

}  // namespace plat
