/*
 * Plays a range of disc sectors by splitting the work between command handling and a reader
 * thread. command() turns text positions into sector numbers and calls start() or halt();
 * worker_main() reads the range in runs and queues the samples; next_due_ms() and run() wake the
 * reader as the queue drains and detect the end. The position follows the frames the output has
 * played, not the sectors read. mutex_ guards the read range, its flags and serial_;
 * position_lsn(), start() and halt() lock it themselves, so none of them may be called with it
 * held.
 */
#include "platform/devices/cdaudio/cdaudio_device.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/devices/devices.h"
#include "platform/text.h"

namespace plat {

namespace cdaudio {

namespace {

constexpr std::int32_t kReadRunSectors = 15;                       // 0.2 s per read
constexpr std::int64_t kAheadFrames = kFramesPerSector * 30;       // 0.4 s queued ahead

std::optional<std::uint32_t> number(const std::string& s) {
    // Ten digits hold every 32-bit value and cannot overflow the 64-bit sum, so the range check
    // can wait until after the loop.
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// "a:b:c:d" or a packed number, as fields from the low byte up.
std::optional<std::vector<int>> fields(const std::string& s, std::size_t count) {
    // Fields left out at the end stay 0, so "2:1" with four fields is track 2, minute 1. The
    // packed form of the same is 258 (0x0102): low byte 2, next byte 1. A plain "2" is therefore
    // track 2 from its beginning.
    std::vector<int> f(count, 0);
    if (s.find(':') == std::string::npos) {
        auto v = number(s);
        if (!v) return std::nullopt;
        for (std::size_t i = 0; i < count; ++i) f[i] = static_cast<int>((*v >> (8 * i)) & 0xFF);
        return f;
    }
    std::size_t field = 0, start = 0;
    for (;;) {
        const std::size_t colon = s.find(':', start);
        auto v = number(s.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (!v || *v > 255 || field >= count) return std::nullopt;
        f[field++] = static_cast<int>(*v);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return f;
}

std::string two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

}  // namespace

CdAudioDevice::CdAudioDevice(const MciOpenRequest& request) : device_id_(request.device_id), notify_(request.device_id) {
    // The default drive: the first one holding a disc with audio tracks, else the first one.
    auto has_audio = [](int d) {
        TrackRange r;
        // A drive that cannot report its tracks counts as one without audio, so the search moves
        // on to the next drive.
        if (drive_track_range(d, r) != CdStatus::ok) return false;
        for (int t = r.first; t <= r.last; ++t) {
            TrackInfo ti;
            if (drive_track_info(d, t, ti) == CdStatus::ok && !(ti.control & kControlData)) return true;
        }
        return false;
    };
    for (int d : cd_drives()) {
        if (drive_ < 0) drive_ = d;
        if (has_audio(d)) {
            drive_ = d;
            break;
        }
    }
    refresh_disc();
    // Started last, when the drive is chosen and the members the thread uses are set up.
    thread_ = std::thread([this] { worker_main(); });
}

CdAudioDevice::~CdAudioDevice() {
    notify_.abort();
    if (hook_added_) remove_loop_hook(this);
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // Set under the lock, so the reader cannot test its wait condition just before the change
        // and then sleep through the notification. The join waits for a drive read under way,
        // because that read still uses this object.
        quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

win::MCIERROR CdAudioDevice::refresh_disc() {
    tracks_.clear();
    if (drive_ < 0) return win::MCIERR_NO_DISC;
    TrackRange r;
    if (drive_track_range(drive_, r) != CdStatus::ok) return win::MCIERR_NO_DISC;
    for (int t = r.first; t <= r.last; ++t) {
        TrackInfo ti;
        if (drive_track_info(drive_, t, ti) != CdStatus::ok) return win::MCIERR_NO_DISC;
        tracks_.push_back(ti);
    }
    // One past the last sector of the last track, so it serves as an exclusive end for plays.
    disc_end_ = tracks_.empty() ? 0 : tracks_.back().start_lsn + tracks_.back().length_sectors;
    return tracks_.empty() ? win::MCIERR_NO_DISC : 0;
}

int CdAudioDevice::track_at(std::int32_t lsn) const {
    // Relies on tracks_ being in ascending order of start: the last track starting at or before
    // lsn wins. A sector before the first track counts as the first track, and an empty list gives
    // 1.
    int track = tracks_.empty() ? 1 : tracks_.front().number;
    for (const TrackInfo& t : tracks_)
        if (lsn >= t.start_lsn) track = t.number;
    return track;
}

win::MCIERROR CdAudioDevice::parse_position(const std::string& text, std::int32_t& lsn) const {
    if (format_ == Format::ms) {
        auto v = number(text);
        if (!v) return win::MCIERR_BAD_INTEGER;
        // Widened to 64 bits because the product can exceed 32 bits. The division rounds down to a
        // whole sector: 1500 ms gives 112.
        lsn = static_cast<std::int32_t>(std::int64_t{*v} * kSectorsPerSecond / 1000);
        return 0;
    }
    if (format_ == Format::msf) {
        auto f = fields(text, 3);
        if (!f || (*f)[1] >= 60 || (*f)[2] >= 75) return win::MCIERR_BAD_INTEGER;
        // MSF counts from the start of the disc, its two-second lead-in included.
        lsn = ((*f)[0] * 60 + (*f)[1]) * kSectorsPerSecond + (*f)[2] - 150;
        // "00:02:00" is 150 - 150 = sector 0; earlier times fall in the lead-in and are raised to
        // 0.
        lsn = std::max(lsn, 0);
        return 0;
    }
    auto f = fields(text, 4);
    if (!f || (*f)[2] >= 60 || (*f)[3] >= 75) return win::MCIERR_BAD_INTEGER;
    for (const TrackInfo& t : tracks_)
        if (t.number == (*f)[0]) {
            // The time counts from the track's start: "02:01:30:10" is 90 * 75 + 10 = 6760 sectors
            // into track 2. It is not held against the track's length, so it may reach into a
            // later track.
            lsn = t.start_lsn + ((*f)[1] * 60 + (*f)[2]) * kSectorsPerSecond + (*f)[3];
            return 0;
        }
    return win::MCIERR_OUTOFRANGE;
}

std::string CdAudioDevice::format_position(std::int32_t lsn) const {
    if (format_ == Format::ms) return std::to_string(std::int64_t{lsn} * 1000 / kSectorsPerSecond);
    if (format_ == Format::msf) {
        // Adds back the 150 sectors that parse_position() takes off: sector 6760 becomes 6910,
        // shown as "01:32:10". The ms format has no such offset in either direction.
        const std::int32_t a = lsn + 150;
        return two(a / (60 * 75)) + ":" + two(a / 75 % 60) + ":" + two(a % 75);
    }
    const int track = track_at(lsn);
    std::int32_t start = 0;
    for (const TrackInfo& t : tracks_)
        if (t.number == track) start = t.start_lsn;
    const std::int32_t in = std::max(0, lsn - start);
    return two(track) + ":" + two(in / (60 * 75)) + ":" + two(in / 75 % 60) + ":" + two(in % 75);
}

std::int32_t CdAudioDevice::position_lsn() {
    if (!playing_ || !stream_) return stopped_at_;
    std::lock_guard<std::mutex> lk(mutex_);
    const auto played = static_cast<std::int64_t>(stream_->frames_played());
    // Whole sectors only: 1176 frames played put the position two sectors past clock_base_. The
    // cap keeps it from passing the end of the play.
    return std::min<std::int32_t>(play_to_, clock_base_ + static_cast<std::int32_t>(played / kFramesPerSector));
}

void CdAudioDevice::start(std::int32_t from, std::int32_t to) {
    if (!stream_) stream_ = open_audio_stream(44100, 2);
    play_from_ = from;
    play_to_ = to;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // A read begun for an earlier range now carries an old serial and is thrown away. Clearing
        // the stream under the same lock keeps old sectors from being queued behind the new start.
        ++serial_;
        if (stream_) stream_->clear();
        read_next_ = from;
        read_end_ = to;
        clock_base_ = from;
        reading_ = true;
        read_done_ = false;
        read_failed_ = false;
    }
    if (stream_) stream_->set_paused(false);
    playing_ = true;
    paused_ = false;
    if (!hook_added_) {
        add_loop_hook(this);
        hook_added_ = true;
    }
    cv_.notify_all();
    wake_player_thread();
}

void CdAudioDevice::halt() {
    if (!playing_) return;
    // Must come before playing_ is cleared, since position_lsn() would then return the old
    // stopped_at_, and before the lock, which position_lsn() takes itself.
    stopped_at_ = position_lsn();
    playing_ = false;
    std::lock_guard<std::mutex> lk(mutex_);
    ++serial_;
    reading_ = false;
    if (stream_) {
        stream_->set_paused(true);
        // What was queued is discarded, so going on after a halt means a new start() from
        // stopped_at_, which reads those sectors again.
        stream_->clear();
    }
}

void CdAudioDevice::worker_main() {
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(kReadRunSectors) * kRawSectorBytes);
    std::unique_lock<std::mutex> lk(mutex_);
    for (;;) {
        // The queue running low does not signal cv_ by itself; run() notifies it so that this
        // condition is tested again. reading_ is tested before stream_, which start() opens before
        // it sets reading_ under the lock.
        cv_.wait(lk, [&] {
            return quit_ || (reading_ && stream_ &&
                             static_cast<std::int64_t>(stream_->frames_queued()) < kAheadFrames);
        });
        if (quit_) return;
        const std::uint32_t serial = serial_;
        const std::int32_t lsn = read_next_;
        const std::int32_t count = std::min(kReadRunSectors, read_end_ - lsn);
        // The range is used up: 20 sectors are read as 15, then 5, then this branch. An empty
        // range comes here at once. The queued sound may still be playing, so the end is left to
        // run().
        if (count <= 0) {
            reading_ = false;
            read_done_ = true;
            wake_player_thread();
            continue;
        }
        const int drive = drive_;
        lk.unlock();
        // Drive requests are slow: made without the lock.
        const CdStatus st = drive_read_audio_sectors(drive, lsn, static_cast<std::uint32_t>(count),
                                                     std::span<std::uint8_t>(buf.data(), static_cast<std::size_t>(count) * kRawSectorBytes));
        lk.lock();
        // The lock was open during the read, so start() or halt() may have replaced the range;
        // neither the data nor an error from the old one may count.
        if (serial != serial_) continue;
        if (st != CdStatus::ok) {
            reading_ = false;
            read_failed_ = true;
            wake_player_thread();
            continue;
        }
        // CD-DA is little-endian 16-bit stereo, as the output takes it.
        stream_->queue(reinterpret_cast<const std::int16_t*>(buf.data()),
                       static_cast<std::size_t>(count) * kFramesPerSector);
        read_next_ = lsn + count;
        // Cleared before the wake, so the player thread is woken once per request from
        // next_due_ms() and not for every run queued.
        if (sound_wanted_) {
            sound_wanted_ = false;
            wake_player_thread();
        }
    }
}

// Tells the loop when run() is next needed. A failed read is due now; with reading done, it is
// when the queue runs dry; otherwise it is when 200 ms of sound remain. With 400 ms queued that
// gives 200 ms, with 150 ms queued the minimum of 10.
std::uint32_t CdAudioDevice::next_due_ms(std::uint32_t now) {
    if (!playing_ || !stream_) return UINT32_MAX;
    std::lock_guard<std::mutex> lk(mutex_);
    if (read_failed_) return now;
    const auto queued = static_cast<std::int64_t>(stream_->frames_queued());
    const std::int64_t queued_ms = queued * 1000 / 44100;
    sound_wanted_ = queued == 0 && !read_done_;
    if (read_done_) return now + static_cast<std::uint32_t>(queued_ms);
    if (queued == 0) return UINT32_MAX;  // woken when the reader queues more
    // Wake the reader when half of what is queued is played (not more often than every 10 ms
    // while a slow drive is still reading).
    return now + static_cast<std::uint32_t>(std::max<std::int64_t>(10, queued_ms - kAheadFrames * 500 / 44100));
}

void CdAudioDevice::run(std::uint32_t) {
    if (!playing_ || !stream_) return;
    bool ended = false, failed = false;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        if (read_failed_) failed = true;
        else if (read_done_ && stream_->frames_queued() == 0) ended = true;
    }
    // Lets the reader look at the queue again and refill it if it has fallen below the mark. The
    // lock above is already released, which halt() further down needs too.
    cv_.notify_all();
    if (!ended && !failed) return;
    halt();
    // A finished play rests exactly at its end, whatever halt() worked out from the frame count;
    // after a failure the position reached is kept.
    if (!failed) stopped_at_ = play_to_;
    notify_.end(failed ? win::MCI_NOTIFY_FAILURE : win::MCI_NOTIFY_SUCCESSFUL);
}

win::MCIERROR CdAudioDevice::command(const MciCommand& cmd, std::string& reply) {
    reply.clear();
    const std::string& v = cmd.verb;
    const auto& a = cmd.args;
    // Commands that are complete on return go through here, so their notice is sent at once.
    // Errors send none, and "play" bypasses it because its notice waits for run().
    auto done = [&](win::MCIERROR e) {
        if (e == 0) notify_.done_now(cmd);
        return e;
    };
    if (v == "close") {
        notify_.abort();
        halt();
        return done(0);
    }
    if (v == "info") {
        if (!a.empty() && lower_equal(a[0], "product")) {
            reply = "Vornet CD Audio";
            return done(0);
        }
        return win::MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (v == "set") {
        if (a.size() == 3 && lower_equal(a[0], "time") && lower_equal(a[1], "format")) {
            if (lower_equal(a[2], "tmsf")) format_ = Format::tmsf;
            else if (lower_equal(a[2], "msf")) format_ = Format::msf;
            else if (lower_equal(a[2], "ms") || lower_equal(a[2], "milliseconds")) format_ = Format::ms;
            else return win::MCIERR_BAD_TIME_FORMAT;
            return done(0);
        }
        if (a.size() >= 2 && lower_equal(a[0], "door")) {
            if (drive_ < 0) return win::MCIERR_NO_DISC;
            halt();
            // Any second word other than "open" closes the tray. The play is halted first, as the
            // reader would otherwise go on asking for sectors.
            CdStatus st = lower_equal(a[1], "open") ? drive_eject(drive_) : drive_close_tray(drive_);
            return done(st == CdStatus::ok ? 0 : win::MCIERR_HARDWARE);
        }
        return win::MCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (v == "status" && !a.empty() && lower_equal(a[0], "mode")) {
        // Answered from the tracks last read, ahead of the disc check below, so that a missing
        // disc gives "not ready" and not an error.
        reply = tracks_.empty() ? "not ready" : playing_ ? "playing" : paused_ ? "paused" : "stopped";
        return done(0);
    }
    if (v == "status" && a.size() == 2 && lower_equal(a[0], "media") && lower_equal(a[1], "present")) {
        reply = refresh_disc() == 0 ? "true" : "false";
        return done(0);
    }
    // Everything else needs the disc; a new disc is read again when nothing plays.
    if (!playing_ && !paused_) {
        // Beyond this check tracks_ has at least one entry, which the front() calls below depend
        // on. During a play or pause the list already held is used, without asking the drive.
        if (win::MCIERROR e = refresh_disc()) return e;
    } else if (tracks_.empty()) {
        return win::MCIERR_NO_DISC;
    }
    if (v == "status") {
        std::string item;
        for (const auto& w : a) item += (item.empty() ? "" : " ") + w;
        item = lower(item);
        if (item == "number of tracks") reply = std::to_string(tracks_.size());
        else if (item == "position") reply = format_position(position_lsn());
        else if (item == "current track") reply = std::to_string(track_at(position_lsn()));
        else if (item == "length") {
            // A length is a duration, so it skips format_position(), which would add the lead-in
            // or a track number: 13500 sectors are "03:00:00" in both msf and tmsf.
            const std::int32_t len = disc_end_ - tracks_.front().start_lsn;
            reply = format_ == Format::ms ? std::to_string(std::int64_t{len} * 1000 / kSectorsPerSecond)
                                          : two(len / (60 * 75)) + ":" + two(len / 75 % 60) + ":" + two(len % 75);
        } else if (item == "start position") reply = format_position(tracks_.front().start_lsn);
        else return win::MCIERR_UNRECOGNIZED_KEYWORD;
        return done(0);
    }
    if (v == "play") {
        std::optional<std::int32_t> from, to;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const bool is_from = lower_equal(a[i], "from");
            if (!is_from && !lower_equal(a[i], "to")) return win::MCIERR_UNRECOGNIZED_KEYWORD;
            if (i + 1 >= a.size()) return win::MCIERR_MISSING_PARAMETER;
            std::int32_t lsn = 0;
            if (win::MCIERROR e = parse_position(a[++i], lsn)) return e;
            (is_from ? from : to) = lsn;
        }
        const std::int32_t start_lsn = from ? *from : position_lsn();
        // The end is exclusive: in tmsf, "from 2 to 3" stops where track 3 begins. An end past the
        // disc is cut back, while a start there is refused. Without "to" the play runs to the end
        // of the disc, even if an earlier play had a nearer end.
        const std::int32_t end_lsn = to ? std::min(*to, disc_end_) : disc_end_;
        if (start_lsn >= disc_end_ || end_lsn < start_lsn) return win::MCIERR_OUTOFRANGE;
        for (const TrackInfo& t : tracks_)
            if (t.number == track_at(start_lsn) && (t.control & kControlData)) return win::MCIERR_OUTOFRANGE;
        if (paused_ && !from && cmd.notify) {
            // Going on from a pause: the same play goes on, with this command's notice.
            notify_.drop();
        } else {
            notify_.supersede();
        }
        halt();
        // The checks above come first, so a refused "play" leaves the current play and its notice
        // as they were. The new notice is in place before the sound starts, and run() ends it
        // later.
        notify_.arm(cmd);
        start(start_lsn, end_lsn);
        return 0;
    }
    if (v == "pause") {
        if (playing_) {
            halt();
            // halt() leaves play_to_ and notify_ alone, so "resume" can go on to the same end.
            // Pausing when nothing plays succeeds without effect.
            paused_ = true;
        }
        return done(0);
    }
    if (v == "resume") {
        if (paused_) {
            notify_.arm(cmd);
            start(stopped_at_, play_to_);
            return 0;
        }
        return done(0);
    }
    if (v == "stop") {
        if (cmd.notify) notify_.supersede();
        else notify_.abort();
        halt();
        // Ends the paused state, so the next command that needs the disc reads its tracks again.
        // stopped_at_ stays, and a "play" without "from" goes on from there.
        paused_ = false;
        return done(0);
    }
    if (v == "seek") {
        if (a.size() < 2 || !lower_equal(a[0], "to")) return win::MCIERR_MISSING_PARAMETER;
        std::int32_t lsn = 0;
        if (lower_equal(a[1], "start")) lsn = tracks_.front().start_lsn;
        else if (lower_equal(a[1], "end")) lsn = disc_end_;
        else if (win::MCIERROR e = parse_position(a[1], lsn)) return e;
        lsn = std::clamp(lsn, 0, disc_end_);
        // A seek moves the play, it does not end it (see the header).
        if (playing_) {
            halt();
            // A target past the end of the play gives an empty range: with the end at 9000, a seek
            // to 12000 starts 9000 to 9000, which the reader reports as done at once, and the
            // pending notice then ends as a success.
            start(std::min(lsn, play_to_), play_to_);
        } else {
            // Covers both paused and stopped: paused_ is not changed, and "resume" or a "play"
            // without "from" picks up this sector.
            stopped_at_ = lsn;
        }
        return done(0);
    }
    return win::MCIERR_UNRECOGNIZED_COMMAND;
}

std::string CdAudioDevice::error_text(win::MCIERROR code) const {
    switch (code) {
        case win::MCIERR_NO_DISC: return "There is no disc in the CD-ROM drive.";
        case win::MCIERR_OUTOFRANGE: return "The position is outside the audio tracks of the disc.";
        case win::MCIERR_BAD_INTEGER: return "A position in the command is not valid.";
        case win::MCIERR_BAD_TIME_FORMAT: return "The time format must be tmsf, msf or ms.";
        case win::MCIERR_UNRECOGNIZED_COMMAND: return "Unknown command for the CD audio device.";
        case win::MCIERR_UNRECOGNIZED_KEYWORD: return "The CD audio device does not know a word of this command.";
        case win::MCIERR_HARDWARE: return "The CD-ROM drive did not move its tray.";
        default: return {};
    }
}

}  // namespace cdaudio

void register_cdaudio_driver() {
    register_mci_builtin_type("cdaudio", [](const MciOpenRequest& request, win::MCIERROR& error) {
        // Opening succeeds even without a drive or disc; the commands that need one report
        // MCIERR_NO_DISC later.
        error = 0;
        return std::make_unique<cdaudio::CdAudioDevice>(request);
    });
}

}  // namespace plat
