/*
 * Turns the text commands of an MCI video device into calls on one playback engine, and the
 * engine's events into notices to the player's window. command() picks a handler by verb; load, or
 * the constructor for a whole disc, opens a demuxer and passes it to install(), which makes the
 * engine that the other commands reach after need_medium(). Volume, channel, time format and
 * target window are kept in the device, so they outlast the medium. Sector numbers of a Video CD
 * file are tied to times by an anchor (a sector and its time), which each seek by sector sets
 * anew.
 */
#include "platform/devices/mpeg/mpeg_device.h"
#include "platform/devices/mpeg/form2_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/devices/mpeg/snapshot.h"
#include "platform/devices/mpeg/video_cd.h"
#include "platform/host.h"
#include "platform/text.h"

namespace plat::mpeg {

namespace {

// Sent as the code of a notify message when a trigger sector pauses the play. It differs from the
// standard MCI codes 1, 2, 4 and 8, so a player can tell this pause from the end of a play.
constexpr win::WPARAM kNotifyAutoPause = 16;
constexpr const char* kProduct = "Quillon MPEG Video Driver for Vornet";
constexpr const char* kWindowClass = "Vornet Video";
// How long "play from" a sector may wait for the picture there to be found.
constexpr std::uint32_t kByteSeekWaitMs = 3000;

// Own-window handles to their devices, for the window procedure.
std::map<win::HWND, MpegDevice*>& own_windows() {
    // Made at first use, so it does not depend on the order in which other static objects are
    // built.
    static std::map<win::HWND, MpegDevice*> m;
    return m;
}

// Messages can arrive when no device is entered for the window, during its creation or after the
// device has let go of it. Each use of the device below is therefore guarded.
win::LRESULT own_window_proc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    auto it = own_windows().find(hwnd);
    MpegDevice* device = it == own_windows().end() ? nullptr : it->second;
    switch (msg) {
        case win::WM_PAINT: {
            // BeginPaint and EndPaint mark the window as painted; without them WM_PAINT would keep
            // coming. Nothing is drawn between them, since the engine shows its last picture again
            // afterwards.
            win::PAINTSTRUCT ps;
            win::BeginPaint(hwnd, &ps);
            win::EndPaint(hwnd, &ps);
            if (device) device->own_window_painted();
            return 0;
        }
        case win::WM_SIZE:
            if (device) device->own_window_painted();
            return 0;
        case win::WM_ERASEBKGND:
            return 1;  // the picture covers the client area
        case win::WM_CHAR:
            // Keys typed on the picture are the player's, as on its own video window: they go
            // to the window that talks to the device.
            if (device && device->key_window()) return win::SendMessage(device->key_window(), msg, wp, lp);
            return 0;
        case win::WM_CLOSE:
            // The picture belongs to the device: it goes with "close", not with the frame.
            win::ShowWindow(hwnd, win::SW_MINIMIZE);
            // Returning here keeps the message from DefWindowProc, which would destroy the window.
            return 0;
        case win::WM_DESTROY:
            // Reached with a device when somebody else destroys the window. The device has to drop
            // the handle, or the engine would go on drawing to a window that is gone.
            if (device) device->own_window_destroyed();
            own_windows().erase(hwnd);
            return 0;
        default:
            return win::DefWindowProc(hwnd, msg, wp, lp);
    }
}

// Joins the words from index `from` on with single blanks; an index past the end gives an empty
// string. Several blanks in a row inside an unquoted path are therefore not restored if the words
// were split at them.
std::string join(const std::vector<std::string>& args, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < args.size(); ++i) {
        if (i > from) s += ' ';
        s += args[i];
    }
    return s;
}

// Hours, minutes and seconds, with the rest of the last second dropped: 3725900 ms is 3725 s,
// which gives 1:02:05.
std::string duration_text(std::int64_t ms) {
    char buf[32];
    const std::int64_t s = ms / 1000;
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buf;
}

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can have.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// A disc that cannot be opened does not fail the construction. The error is kept in disc_error_,
// and need_medium() returns it to each command that needs a medium.
MpegDevice::MpegDevice(const MciOpenRequest& request, bool whole_disc)
    : device_id_(request.device_id), last_callback_(request.callback), whole_disc_(whole_disc),
      notify_(request.device_id) {
    if (whole_disc_) disc_error_ = open_whole_disc();
    add_picture_activity(this);
}

// The order counts: the engine goes before the window it may be drawing to, and while this object,
// its listener, is still whole.
MpegDevice::~MpegDevice() {
    remove_picture_activity(this);
    notify_.abort();
    engine_.reset();
    if (own_window_) {
        // Erased before the window is destroyed, so that a WM_DESTROY on the way finds no device
        // and does not call back into this one.
        own_windows().erase(own_window_);
        if (win::IsWindow(own_window_)) win::DestroyWindow(own_window_);
    }
}

void MpegDevice::own_window_painted() {
    // Does nothing when the player has set a window of its own, because the picture is then not
    // shown here.
    if (engine_ && engine_->window() == own_window_) engine_->repaint();
}

win::HWND MpegDevice::key_window() const {
    // The window may have gone since its last command, so the handle is checked at each use. With
    // 0 the window procedure swallows the key.
    return last_callback_ && win::IsWindow(last_callback_) ? last_callback_ : 0;
}

void MpegDevice::own_window_destroyed() {
    // Only a picture that goes to this window is switched off; one in a window set by the player
    // stays.
    if (engine_ && engine_->window() == own_window_) engine_->set_window(0);
    own_window_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Notifications.

void MpegDevice::remember(const MciCommand& cmd) {
    // A command without a callback window keeps the earlier one, which auto-pause notices and
    // typed keys still need.
    if (cmd.callback) last_callback_ = cmd.callback;
}

// Clearing paused_ makes "status mode" say stopped once the engine no longer plays. The notice
// ended here is the one armed by play or resume.
void MpegDevice::engine_reached_end() {
    paused_ = false;
    notify_.end(win::MCI_NOTIFY_SUCCESSFUL);
}

void MpegDevice::engine_failed() {
    paused_ = false;
    notify_.end(win::MCI_NOTIFY_FAILURE);
}

void MpegDevice::engine_auto_paused() {
    // The play goes on after "resume": its own notification stays pending.
    paused_ = true;
    // The window waiting for the end of the play comes first. Without a pending notice, the last
    // window that gave a callback is told.
    const win::HWND target = notify_.pending() ? notify_.window() : last_callback_;
    post_mci_notify(target, kNotifyAutoPause, device_id_);
}

// ---------------------------------------------------------------------------------------------
// The medium.

win::MCIERROR MpegDevice::need_medium() const {
    // Returns 0 when there is an engine, so handlers must call this before they use engine_. A
    // whole disc reports why it failed to open, or "no disc" if it did open but has been closed
    // since; a file device reports that it is not ready.
    if (engine_) return 0;
    if (whole_disc_) return disc_error_ ? disc_error_ : win::MCIERR_NO_DISC;
    return win::MCIERR_DEVICE_NOT_READY;
}

// A new engine comes with its own mix, so install() has to call this for each medium. Without an
// engine the values just wait in the device.
void MpegDevice::apply_audio_settings() {
    if (!engine_) return;
    AudioMix& mix = engine_->mix();
    mix.set_left_volume(left_volume_);
    mix.set_right_volume(right_volume_);
    mix.set_source(source_);
    mix.set_muted(muted_);
}

// Everything that belongs to the medium is cleared, the sector anchor included. Audio settings,
// time format and window_ stay for the next load.
void MpegDevice::unload() {
    notify_.abort();
    engine_.reset();
    paused_ = false;
    vcd_file_ = false;
    first_sector_ = file_sectors_ = 0;
    anchor_sector_ = anchor_ms_ = 0;
    name_.clear();
}

// Both callers come here with engine_ empty: load has just called unload(), and the disc is opened
// from the constructor. The result is always 0, so that they can return it directly.
win::MCIERROR MpegDevice::install(std::vector<Segment> segments, std::unique_ptr<Demuxer> first, bool auto_pause) {
    Engine::Options options;
    options.auto_pause = auto_pause;
    engine_ = std::make_unique<Engine>(*this, options);
    engine_->start(std::move(segments), std::move(first));
    apply_audio_settings();
    // A window set by the player, possibly before this medium was loaded, wins over the device's
    // own. If both are 0 the picture goes nowhere.
    engine_->set_window(window_ ? window_ : own_window_);
    return 0;
}

// Builds one timeline from the disc's MPEG tracks. Each track is opened to learn its length, but
// only the demuxer of the first is kept and handed to the engine; the others are closed again at
// the end of their turn.
win::MCIERROR MpegDevice::open_whole_disc() {
    auto disc = find_video_cd();
    if (!disc) return win::MCIERR_NO_DISC;
    std::vector<Segment> segments;
    std::unique_ptr<Demuxer> first;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < disc->mpeg_tracks.size(); ++i) {
        Segment s;
        s.source.disc_file = disc->mpeg_tracks[i];
        // The disc counts its data track as track 1, so the MPEG track with index 0 is named
        // "track 2".
        s.source.display_name = "track " + std::to_string(i + 2);
        OpenError err = OpenError::none;
        std::unique_ptr<Demuxer> d = Demuxer::open(s.source, err);
        if (!d) {
            if (i == 0) return err == OpenError::read_failed ? win::MCIERR_FILE_READ : win::MCIERR_NOT_MPEG_STREAM;
            continue;  // a damaged later track is left out
        }
        // The offset grows only for tracks that opened, so a track left out makes no gap: tracks
        // of 60000 and 30000 ms around it start at 0 and 60000.
        s.offset_ms = offset;
        // When the stream does not tell its length, the number of sectors does: 4500 sectors at 75
        // a second are 60000 ms.
        s.duration_ms = d->duration_ms() > 0
                            ? d->duration_ms()
                            : std::int64_t{disc->mpeg_tracks[i].sector_count} * 1000 / kSectorsPerSecond;
        offset += s.duration_ms;
        segments.push_back(std::move(s));
        if (!first) first = std::move(d);
    }
    disc_kind_ = disc->kind;
    toc_tracks_ = disc->toc_tracks;
    // Drive 0 is "A:", drive 3 is "D:". This name is what "info file" answers for a disc.
    name_ = std::string(1, static_cast<char>('A' + disc->drive)) + ":";

    // The device's own window, at the picture's size; the player places and shows it.
    // Registering again fails harmlessly; after a reset of the platform it is needed.
    win::WNDCLASS wc;
    wc.lpfnWndProc = own_window_proc;
    wc.hbrBackground = win::GetStockObject(win::BLACK_BRUSH);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
    win::RegisterClass(&wc);
    const StreamInfo& info = first->info();
    // The window is made even for a medium without video, at a fixed size.
    const int w = info.has_video ? info.display_width : 352;
    const int h = info.has_video ? info.height : 240;
    own_window_ = win::CreateWindow(
        kWindowClass, kWindowClass, win::WS_OVERLAPPEDWINDOW, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
        w + 2 * win::GetSystemMetrics(win::SM_CXFRAME),
        // The caption's lower border is the frame's upper one: one pixel less than the sum.
        h + 2 * win::GetSystemMetrics(win::SM_CYFRAME) + win::GetSystemMetrics(win::SM_CYCAPTION) - 1, 0, 0, 0,
        nullptr);
    // Entered only once the handle is known. A window that could not be made does not stop the
    // disc from opening; "status window handle" then returns the driver error.
    if (own_window_) own_windows()[own_window_] = this;
    return install(std::move(segments), std::move(first), false);
}

win::MCIERROR MpegDevice::cmd_load(const MciCommand& cmd) {
    if (whole_disc_) return win::MCIERR_UNSUPPORTED_FUNCTION;
    if (cmd.args.empty()) return win::MCIERR_MISSING_STRING_ARGUMENT;
    // A path with blanks should come quoted; unquoted, its words are put together again.
    const std::string path = join(cmd.args, 0);
    // The argument checks come before this, so a command refused by them leaves the current medium
    // in place. From here on the old medium is gone, and a load that fails leaves the device
    // empty.
    unload();

    StreamSource source;
    source.display_name = path;
    if (is_disc_path(path)) {
        DiscFileInfo file;
        CdStatus st = find_disc_file(path, file);
        // An empty drive and a disc that is not mounted are reported alike. Other failures, and a
        // directory, count as a file that is not found.
        if (st == CdStatus::no_disc || st == CdStatus::not_mounted) return win::MCIERR_NO_DISC;
        if (st != CdStatus::ok || file.directory) return win::MCIERR_FILE_NOT_FOUND;
        if (file.cdda) return win::MCIERR_NOT_MPEG_STREAM;  // a CD audio track: the cdaudio device plays it
        source.disc_file = file;
    } else {
        struct stat st {};
        // Only regular files are taken: directories, pipes and device nodes are refused before the
        // demuxer sees them.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return win::MCIERR_FILE_NOT_FOUND;
        source.native_path = path;
    }
    OpenError err = OpenError::none;
    std::unique_ptr<Demuxer> d = Demuxer::open(source, err);
    if (!d) {
        switch (err) {
            case OpenError::cannot_open: return win::MCIERR_FILE_NOT_FOUND;
            case OpenError::read_failed: return win::MCIERR_FILE_READ;
            case OpenError::out_of_memory: return win::MCIERR_OUT_OF_MEMORY;
            default: return win::MCIERR_NOT_MPEG_STREAM;
        }
    }
    name_ = path;
    // Only a file read as Video CD sectors has a Form2Stream. Its numbers are copied now, because
    // the demuxer is moved into the engine below.
    if (Form2Stream* f2 = d->form2()) {
        vcd_file_ = true;
        first_sector_ = f2->first_lsn();
        file_sectors_ = f2->sector_count();
    }
    // Until a seek by sector finds a better pair, the first sector stands for time 0. For other
    // files both are 0, and sector numbers are plain 1/75 seconds.
    anchor_sector_ = first_sector_;
    anchor_ms_ = 0;
    std::vector<Segment> segments(1);
    segments[0].source = source;
    // Without a length from the stream, 7500 sectors give 100000 ms. For a file that is not read
    // as sectors file_sectors_ is 0, and so is the length.
    segments[0].duration_ms = d->duration_ms() > 0 ? d->duration_ms() : file_sectors_ * 1000 / kSectorsPerSecond;
    return install(std::move(segments), std::move(d), vcd_file_);
}

// ---------------------------------------------------------------------------------------------
// Positions.

std::int64_t MpegDevice::sector_of(std::int64_t ms) const {
    // Counts from the anchor at 75 sectors a second: with sector 1000 anchored at 12000 ms, 13000
    // ms is sector 1075. The result is negative for times far enough before the anchor, so
    // format_position() limits it to 0.
    return anchor_sector_ + (ms - anchor_ms_) * kSectorsPerSecond / 1000;
}

std::int64_t MpegDevice::ms_of_sector(std::int64_t sector) const {
    // The reverse of sector_of(): with the same anchor, sector 1075 is 12000 + 75 * 1000 / 75 =
    // 13000 ms. Parts of a millisecond are dropped.
    return anchor_ms_ + (sector - anchor_sector_) * 1000 / kSectorsPerSecond;
}

// Counts from 1. With segments at 0 and 60000 ms, 75000 ms is in track 2; times before the first
// segment count as track 1.
int MpegDevice::track_of(std::int64_t ms) const {
    if (!engine_) return 1;
    return std::max(0, engine_->segment_at(ms)) + 1;
}

// Needs a medium, since tmsf reads the engine's segments. `sector` is set only in the sectors
// format, so callers can tell a sector that was really given from a time; `ms` is then an estimate
// from the current anchor. Limits of the medium are left to the callers, except for the track
// number.
win::MCIERROR MpegDevice::parse_position(const std::string& text, std::int64_t& ms,
                                         std::optional<std::int64_t>& sector) {
    sector.reset();
    if (format_ == TimeFormat::tmsf) {
        auto t = parse_tmsf(text);
        if (!t) return win::MCIERR_BAD_INTEGER;
        const auto& segs = engine_->segments();
        if (t->track > static_cast<int>(segs.size())) return win::MCIERR_OUTOFRANGE;
        // Track 0 counts from the start of the medium, track n from the start of its segment.
        const std::int64_t base = t->track == 0 ? 0 : segs[static_cast<std::size_t>(t->track - 1)].offset_ms;
        ms = base + tmsf_offset_ms(*t);
        return 0;
    }
    auto v = parse_number(text);
    if (!v) return win::MCIERR_BAD_INTEGER;
    if (format_ == TimeFormat::ms) {
        ms = *v;
        return 0;
    }
    sector = *v;
    ms = ms_of_sector(*v);
    return 0;
}

// The tmsf case needs a medium. It gives the time within the track: 61500 ms in a track that
// starts at 60000 is 1500 ms, or 112 frames, so track 2, 0 minutes, 1 second and 37 frames.
std::string MpegDevice::format_position(std::int64_t ms) const {
    switch (format_) {
        case TimeFormat::ms: return std::to_string(ms);
        case TimeFormat::sectors: return std::to_string(std::max<std::int64_t>(0, sector_of(ms)));
        case TimeFormat::tmsf: {
            const int track = track_of(ms);
            const std::int64_t base = engine_->segments()[static_cast<std::size_t>(track - 1)].offset_ms;
            const std::int64_t frames = std::max<std::int64_t>(0, ms - base) * kSectorsPerSecond / 1000;
            Tmsf t{track, static_cast<int>(frames / (60 * 75)), static_cast<int>(frames / 75 % 60),
                   static_cast<int>(frames % 75)};
            return format_tmsf(t);
        }
    }
    return "0";
}

// ---------------------------------------------------------------------------------------------
// Commands.

win::MCIERROR MpegDevice::command(const MciCommand& cmd, std::string& reply) {
    reply.clear();
    // Done before the verb is looked at, so the callback window of a command that fails is
    // remembered as well.
    remember(cmd);
    const std::string& v = cmd.verb;
    win::MCIERROR e = 0;
    if (v == "load") {
        e = cmd_load(cmd);
    } else if (v == "play") {
        e = cmd_play(cmd);
        return e;  // its notification comes at the end of the play
    } else if (v == "resume") {
        if ((e = need_medium())) return e;
        if (cmd.notify) {
            // The play goes on: its notification is now the resume's.
            notify_.drop();
            notify_.arm(cmd);
        }
        // The notice is already armed when the engine starts again. A resume during a play only
        // takes over the notice, if it asks for one.
        if (!engine_->playing()) engine_->resume();
        paused_ = false;
        return 0;
    } else if (v == "pause") {
        if ((e = need_medium())) return e;
        // Only a running play becomes paused. A pause while stopped succeeds, but the mode stays
        // "stopped".
        if (engine_->playing()) {
            engine_->pause();
            paused_ = true;
        }
    } else if (v == "stop") {
        if ((e = need_medium())) return e;
        // The pending play ends here in either case; which way its notice ends depends on whether
        // this command asks for one itself.
        if (cmd.notify) notify_.supersede();
        else notify_.abort();
        engine_->pause();
        paused_ = false;
    } else if (v == "seek") {
        e = cmd_seek(cmd);
    } else if (v == "status") {
        e = cmd_status(cmd, reply);
    } else if (v == "set") {
        e = cmd_set(cmd);
    } else if (v == "setaudio") {
        e = cmd_setaudio(cmd);
    } else if (v == "where") {
        e = cmd_where(cmd, reply);
    } else if (v == "window") {
        e = cmd_window(cmd);
    } else if (v == "info") {
        e = cmd_info(cmd, reply);
    } else if (v == "configure") {
        e = cmd_configure(cmd);
    } else if (v == "save") {
        e = cmd_save(cmd);
    } else if (v == "close") {
        notify_.abort();
        engine_.reset();
        if (own_window_) {
            own_windows().erase(own_window_);
            if (win::IsWindow(own_window_)) win::DestroyWindow(own_window_);
            // Cleared so that the destructor does not destroy the window a second time.
            own_window_ = 0;
        }
        notify_.done_now(cmd);
        return 0;
    } else {
        return win::MCIERR_UNRECOGNIZED_COMMAND;
    }
    // For commands that are finished when they return. Play and resume have returned above,
    // because their notices wait for the end of the play, and a command that failed gives none.
    if (e == 0) notify_.done_now(cmd);
    return e;
}

// All words are parsed and checked before anything changes, so a refused command leaves the
// running play and its notice alone.
win::MCIERROR MpegDevice::cmd_play(const MciCommand& cmd) {
    if (win::MCIERROR e = need_medium()) return e;
    std::optional<std::int64_t> from_ms, to_ms;
    std::optional<std::int64_t> from_sector, to_sector;
    const Args& a = cmd.args;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool is_from = lower_equal(a[i], "from"), is_to = lower_equal(a[i], "to");
        if (!is_from && !is_to) return win::MCIERR_UNRECOGNIZED_KEYWORD;
        if (i + 1 >= a.size()) return win::MCIERR_MISSING_PARAMETER;
        std::int64_t ms = 0;
        std::optional<std::int64_t> sector;
        // Takes the value after the keyword and steps over it. If "from" or "to" comes twice, the
        // last one counts.
        if (win::MCIERROR e = parse_position(a[++i], ms, sector)) return e;
        (is_from ? from_ms : to_ms) = ms;
        (is_from ? from_sector : to_sector) = sector;
    }
    const std::int64_t length = engine_->length_ms();
    // For a sector of a Video CD file the time is only an estimate from the anchor, so it is not
    // refused here; the sector is limited to the file further down.
    if (from_ms && *from_ms > length && !(from_sector && vcd_file_)) return win::MCIERR_OUTOFRANGE;
    if (from_ms && to_ms && *to_ms < *from_ms) return win::MCIERR_OUTOFRANGE;

    if (paused_ && !from_ms && cmd.notify) {
        // Going on from a pause: the same play goes on, with this command's notice.
        notify_.drop();
    } else {
        notify_.supersede();
    }
    if (from_ms) {
        if (from_sector && vcd_file_) {
            // A sector of a Video CD file (an entry point): play from the picture that starts
            // there, and tie the sector numbers to that picture's time.
            const std::int64_t s = std::clamp<std::int64_t>(*from_sector, first_sector_,
                                                            first_sector_ + std::max<std::int64_t>(0, file_sectors_ - 1));
            // Sector numbers are those of the disc, byte positions those of the file: the tenth
            // sector after the first starts at byte 10 * 2324 = 23240.
            const std::int64_t t = engine_->seek_byte((s - first_sector_) * kPayloadBytes, kByteSeekWaitMs);
            anchor_sector_ = s;
            anchor_ms_ = t;
            // The first estimate of "to" used the old anchor. For "from 1000 to 1075", when sector
            // 1000 turns out to be at 12000 ms, the end moves to 13000 ms; otherwise start and end
            // would be measured on different scales.
            if (to_sector) to_ms = ms_of_sector(*to_sector);
        } else {
            engine_->seek_ms(std::max<std::int64_t>(0, *from_ms));
        }
    }
    std::int64_t end = -1;
    // An end past the medium is shortened, not refused: 200000 on a medium of 180000 ms plays to
    // 180000. Without "to" the end is -1, the end of the medium, even if an earlier play had set
    // one.
    if (to_ms) end = std::clamp<std::int64_t>(*to_ms, 0, length);
    // Armed before the engine plays, so that the end of even a very short play finds it.
    notify_.arm(cmd);
    paused_ = false;
    engine_->play(end);
    engine_->mark("play");
    return 0;
}

win::MCIERROR MpegDevice::cmd_seek(const MciCommand& cmd) {
    if (win::MCIERROR e = need_medium()) return e;
    const Args& a = cmd.args;
    if (a.empty()) return win::MCIERR_MISSING_PARAMETER;
    std::size_t i = 0;
    if (lower_equal(a[0], "to")) ++i;
    if (i >= a.size()) return win::MCIERR_MISSING_PARAMETER;
    std::int64_t ms = 0;
    std::optional<std::int64_t> sector;
    if (lower_equal(a[i], "start")) {
        ms = 0;
        // Going through the sector puts the anchor back on the first sector of the file.
        if (vcd_file_) sector = first_sector_;
    } else if (lower_equal(a[i], "end")) {
        ms = engine_->length_ms();
    } else if (win::MCIERROR e = parse_position(a[i], ms, sector)) {
        return e;
    }
    if (ms > engine_->length_ms()) return win::MCIERR_OUTOFRANGE;
    // A seek moves the play, it does not end it (see the header).
    const bool was_playing = engine_->playing();
    // Read before the seek, because a seek stops the engine and forgets the end.
    const std::int64_t end = engine_->end_ms();
    // A sector before the file's first one takes the other branch: with sector 150 at time 0,
    // sector 0 is -2000 ms, which becomes 0. A sector past the last is moved back to the last.
    if (sector && vcd_file_ && *sector >= first_sector_) {
        const std::int64_t s = std::min<std::int64_t>(*sector, first_sector_ + std::max<std::int64_t>(0, file_sectors_ - 1));
        anchor_ms_ = engine_->seek_byte((s - first_sector_) * kPayloadBytes, kByteSeekWaitMs);
        anchor_sector_ = s;
    } else {
        engine_->seek_ms(std::max<std::int64_t>(0, ms));
    }
    // A play that was running goes on to its old end. When paused only the end is put back, so
    // that a later resume still stops there.
    if (was_playing) engine_->play(end);
    else if (paused_) engine_->set_end_ms(end);
    engine_->mark("seek");
    return 0;
}

win::MCIERROR MpegDevice::cmd_status(const MciCommand& cmd, std::string& reply) {
    const Args& a = cmd.args;
    if (a.empty()) return win::MCIERR_MISSING_PARAMETER;
    // The words are joined and lowered, so that items of several words compare as one string. The
    // items before the need_medium() call below are also answered without a medium.
    const std::string item = lower(join(a, 0));
    if (item == "ready") {
        reply = engine_ ? "true" : "false";
        return 0;
    }
    if (item == "media present") {
        reply = engine_ ? "true" : "false";
        return 0;
    }
    if (item == "time format") {
        reply = time_format_name(format_);
        return 0;
    }
    if (item == "mode") {
        if (!engine_) reply = "not ready";
        else if (engine_->playing()) reply = "playing";
        else if (paused_) reply = "paused";
        else reply = "stopped";
        return 0;
    }
    if (item == "window handle") {
        if (!whole_disc_ && !window_) return win::MCIERR_UNSUPPORTED_FUNCTION;
        // A disc without a window either has no medium, and gives that error, or its window is
        // missing, which is a driver error.
        if (whole_disc_ && !own_window_ && !window_) return need_medium() ? need_medium() : win::MCIERR_DRIVER;
        reply = std::to_string(window_ ? window_ : own_window_);
        return 0;
    }
    if (item == "volume" || item == "left volume" || item == "right volume") {
        // Plain "volume" is the mean of both sides, rounded down: 500 and 301 give 400.
        const int v = item == "left volume" ? left_volume_ : item == "right volume" ? right_volume_
                                                                                    : (left_volume_ + right_volume_) / 2;
        reply = std::to_string(v);
        return 0;
    }
    if (win::MCIERROR e = need_medium()) return e;
    if (item == "length") {
        const std::int64_t len = engine_->length_ms();
        if (format_ == TimeFormat::ms) reply = std::to_string(len);
        else if (format_ == TimeFormat::sectors) reply = std::to_string(len * kSectorsPerSecond / 1000);
        else reply = format_msf(len);
        return 0;
    }
    if (a.size() == 3 && lower_equal(a[0], "length") && lower_equal(a[1], "track")) {
        auto t = parse_number(a[2]);
        if (!t) return win::MCIERR_BAD_INTEGER;
        const auto& segs = engine_->segments();
        // Checked before the subtraction below, since track numbers count from 1 and the segments
        // from 0.
        if (*t < 1 || *t > segs.size()) return win::MCIERR_OUTOFRANGE;
        const std::int64_t len = segs[*t - 1].duration_ms;
        if (format_ == TimeFormat::ms) reply = std::to_string(len);
        else if (format_ == TimeFormat::sectors) reply = std::to_string(len * kSectorsPerSecond / 1000);
        else reply = format_msf(len);
        return 0;
    }
    if (item == "position") {
        reply = format_position(engine_->position_ms());
        return 0;
    }
    if (item == "start position") {
        // Given directly and not through the anchor, which a seek may have moved: with sector 1000
        // at 12000 ms, time 0 would come out as sector 100 even if the file starts at 150.
        if (format_ == TimeFormat::sectors) reply = std::to_string(vcd_file_ ? first_sector_ : 0);
        else reply = format_position(0);
        return 0;
    }
    if (item == "current track") {
        reply = std::to_string(track_of(engine_->position_ms()));
        return 0;
    }
    // With 4 tracks in the table and 2 MPEG tracks opened the answer is 4; a table that says less
    // than the MPEG tracks plus the data track is overruled.
    if (item == "number of tracks") {
        // A whole disc counts its tracks as its table of contents does, the data track
        // included; its MPEG tracks are tracks 1 to n of the medium.
        reply = std::to_string(whole_disc_ ? std::max<int>(toc_tracks_, static_cast<int>(engine_->segments().size()) + 1)
                                           : static_cast<int>(engine_->segments().size()));
        return 0;
    }
    return win::MCIERR_UNRECOGNIZED_KEYWORD;
}

win::MCIERROR MpegDevice::cmd_set(const MciCommand& cmd) {
    const Args& a = cmd.args;
    if (a.size() >= 2 && lower_equal(a[0], "time") && lower_equal(a[1], "format")) {
        if (a.size() < 3) return win::MCIERR_MISSING_PARAMETER;
        auto f = parse_time_format(a[2]);
        if (!f) return win::MCIERR_BAD_TIME_FORMAT;
        format_ = *f;
        return 0;
    }
    if (a.size() >= 2 && lower_equal(a[0], "audio") && lower_equal(a[1], "all") && a.size() == 3) {
        if (lower_equal(a[2], "on")) muted_ = false;
        else if (lower_equal(a[2], "off")) muted_ = true;
        else return win::MCIERR_BAD_CONSTANT;
        apply_audio_settings();
        return 0;
    }
    return a.empty() ? win::MCIERR_MISSING_PARAMETER : win::MCIERR_UNRECOGNIZED_KEYWORD;
}

win::MCIERROR MpegDevice::cmd_setaudio(const MciCommand& cmd) {
    const Args& a = cmd.args;
    if (a.empty()) return win::MCIERR_MISSING_PARAMETER;
    if (a.size() == 1 && (lower_equal(a[0], "on") || lower_equal(a[0], "off"))) {
        muted_ = lower_equal(a[0], "off");
        apply_audio_settings();
        return 0;
    }
    // [left|right] volume to N
    std::size_t i = 0;
    int side = 0;  // 0 both, 1 left, 2 right
    if (lower_equal(a[0], "left")) side = 1, ++i;
    else if (lower_equal(a[0], "right")) side = 2, ++i;
    if (i < a.size() && lower_equal(a[i], "volume")) {
        ++i;
        if (i < a.size() && lower_equal(a[i], "to")) ++i;
        if (i >= a.size()) return win::MCIERR_MISSING_PARAMETER;
        auto v = parse_number(a[i]);
        if (!v) return win::MCIERR_BAD_INTEGER;
        if (*v > static_cast<std::uint32_t>(AudioMix::kMaxVolume)) return win::MCIERR_OUTOFRANGE;
        // Words after the number are refused before either volume is changed.
        if (i + 1 != a.size()) return win::MCIERR_UNRECOGNIZED_KEYWORD;
        // "left" skips the right side and "right" the left one; without a side both are set.
        if (side != 2) left_volume_ = static_cast<int>(*v);
        if (side != 1) right_volume_ = static_cast<int>(*v);
        apply_audio_settings();
        return 0;
    }
    if (side == 0 && lower_equal(a[0], "source")) {
        i = 1;
        if (i < a.size() && lower_equal(a[i], "to")) ++i;
        if (i >= a.size()) return win::MCIERR_MISSING_PARAMETER;
        if (lower_equal(a[i], "left")) source_ = AudioSource::left;
        else if (lower_equal(a[i], "right")) source_ = AudioSource::right;
        else if (lower_equal(a[i], "stereo")) source_ = AudioSource::stereo;
        else return win::MCIERR_BAD_CONSTANT;
        apply_audio_settings();
        return 0;
    }
    return win::MCIERR_UNRECOGNIZED_KEYWORD;
}

win::MCIERROR MpegDevice::cmd_where(const MciCommand& cmd, std::string& reply) {
    if (cmd.args.empty() || !lower_equal(cmd.args[0], "source")) return win::MCIERR_UNRECOGNIZED_KEYWORD;
    if (win::MCIERROR e = need_medium()) return e;
    const StreamInfo& info = engine_->info();
    const int w = info.has_video ? info.display_width : 0;
    const int h = info.has_video ? info.height : 0;
    // Left, top, width and height at the display size. A medium without video answers "0 0 0 0".
    reply = "0 0 " + std::to_string(w) + " " + std::to_string(h);
    return 0;
}

win::MCIERROR MpegDevice::cmd_window(const MciCommand& cmd) {
    const Args& a = cmd.args;
    if (a.size() < 2 || !lower_equal(a[0], "handle")) return win::MCIERR_UNRECOGNIZED_KEYWORD;
    win::HWND hwnd = 0;
    if (!lower_equal(a[1], "default")) {
        auto v = parse_number(a[1]);
        // Window handles have 16 bits here, so a larger number is refused before the cast could
        // cut it down to some other window's handle.
        if (!v || *v > 0xFFFF) return win::MCIERR_BAD_INTEGER;
        hwnd = static_cast<win::HWND>(*v);
        if (hwnd && !win::IsWindow(hwnd)) return win::MCIERR_OUTOFRANGE;
    }
    // "default" and 0 both go back to the device's own window, if it has one. The choice is kept
    // without a medium too, and install() applies it.
    window_ = hwnd;
    if (engine_) engine_->set_window(window_ ? window_ : own_window_);
    return 0;
}

win::MCIERROR MpegDevice::cmd_info(const MciCommand& cmd, std::string& reply) {
    const Args& a = cmd.args;
    if (a.empty()) return win::MCIERR_MISSING_PARAMETER;
    if (lower_equal(a[0], "product")) {
        reply = kProduct;
        return 0;
    }
    if (lower_equal(a[0], "file")) {
        reply = name_;
        return 0;
    }
    if (lower_equal(a[0], "version")) {
        reply = "1.0";
        return 0;
    }
    return win::MCIERR_UNRECOGNIZED_KEYWORD;
}

win::MCIERROR MpegDevice::cmd_configure(const MciCommand& cmd) {
    std::string text;
    if (!engine_) {
        text = whole_disc_ ? "No Video CD was found in the CD-ROM drives." : "Nothing is loaded.";
    } else {
        const StreamInfo& info = engine_->info();
        text = whole_disc_ ? disc_kind_ + " in drive " + name_ : "File: " + name_;
        if (whole_disc_) text += ", " + std::to_string(engine_->segments().size()) + " MPEG tracks";
        text += "\nLength: " + duration_text(engine_->length_ms());
        if (info.has_video) {
            char buf[160];
            // Three significant digits: 29.97 frames/s is shown as 30, 23.976 as 24.
            std::snprintf(buf, sizeof buf, "\nVideo: %s, %d x %d, %.3g frames/s", upper(info.video_codec).c_str(),
                          info.width, info.height, info.frame_rate);
            text += buf;
        }
        if (info.has_audio) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "\nAudio: %s, %d Hz, %s", upper(info.audio_codec).c_str(), info.sample_rate,
                          info.channels == 1 ? "mono" : "stereo");
            text += buf;
        } else {
            text += "\nAudio: none";
        }
        if (vcd_file_) text += "\nRead as Video CD sectors";
        if (!engine_->has_sound_output() && info.has_audio) text += "\nNo sound output: playing silently";
    }
    const char* channel = source_ == AudioSource::left ? "left" : source_ == AudioSource::right ? "right" : "stereo";
    text += std::string("\nAudio channel: ") + channel + (muted_ ? " (muted)" : "");
    text += "\nVolume: left " + std::to_string(left_volume_) + ", right " + std::to_string(right_volume_);
    win::MessageBox(cmd.callback, text.c_str(), kProduct, win::MB_OK | win::MB_ICONINFORMATION);
    return 0;
}

win::MCIERROR MpegDevice::cmd_save(const MciCommand&) {
    if (win::MCIERROR e = need_medium()) return e;
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    // False when no picture is there to save, which has an error code of its own, apart from a
    // failed write.
    if (!engine_->current_picture(pixels, w, h)) return kErrNoPicture;
    if (save_snapshot(pixels, w, h, pictures_directory(), std::time(nullptr)).empty()) return win::MCIERR_FILE_WRITE;
    return 0;
}

std::string MpegDevice::error_text(win::MCIERROR code) const {
    switch (code) {
        case win::MCIERR_FILE_NOT_FOUND: return "The file cannot be opened: it does not exist or cannot be read.";
        case win::MCIERR_NOT_MPEG_STREAM: return "The file is not an MPEG stream.";
        case win::MCIERR_FILE_READ: return "The file cannot be read: the disc or the file is damaged.";
        case win::MCIERR_NO_DISC: return "There is no Video CD in the CD-ROM drives.";
        case win::MCIERR_DEVICE_NOT_READY: return "No file is loaded in the MPEG device.";
        case win::MCIERR_UNRECOGNIZED_COMMAND: return "Unknown command for the MPEG device.";
        case win::MCIERR_UNRECOGNIZED_KEYWORD: return "The MPEG device does not know a word of this command.";
        case win::MCIERR_OUTOFRANGE: return "The position or value is outside the medium or the allowed range.";
        case win::MCIERR_BAD_INTEGER: return "A number in the command is not valid.";
        case win::MCIERR_BAD_TIME_FORMAT: return "The time format must be ms, sectors or tmsf.";
        case win::MCIERR_UNSUPPORTED_FUNCTION: return "The MPEG device cannot do this here.";
        case kErrNoPicture: return "There is no picture to save.";
        case win::MCIERR_FILE_WRITE: return "The picture could not be written to the pictures folder.";
        // Codes without a text of this device give an empty string.
        default: return {};
    }
}

}  // namespace plat::mpeg
