// The MPEG video device behind the player's own driver files: a loaded file (a native MPEG
// file or a Video CD file on a disc), or, opened for a whole disc, every MPEG track of the
// Video CD in the drives played as one medium.
//
// A seek moves the play without ending it: while playing, the device goes on playing from the
// target, to the same "to" point, and a pending "play ... notify" stays pending and ends as it
// would have (successful at the end, failure on a bad stream); while paused it stays paused
// and shows the picture at the target, and "resume" goes on from there; while stopped it
// stays stopped at the target, showing its picture. "stop", "close" and a new "play" are what
// end a pending play.
#pragma once

#include <memory>
#include <string>

#include "platform/devices/mpeg/engine.h"
#include "platform/devices/mpeg/time_format.h"
#include "platform/devices/pending_notify.h"
#include "platform/mci_device.h"
#include "platform/picture_activity.h"

namespace plat::mpeg {

// Device-specific error codes (texts through error_text()).
inline constexpr win::MCIERROR kErrNoPicture = win::MCIERR_FILE_NOT_SAVED;

class MpegDevice final : public MciDevice, public EngineListener, public PictureActivity {
public:
    // `whole_disc`: plays the Video CD in the drives without a load.
    MpegDevice(const MciOpenRequest& request, bool whole_disc);
    ~MpegDevice() override;

    win::MCIERROR command(const MciCommand& cmd, std::string& reply) override;
    std::string error_text(win::MCIERROR code) const override;

    // The device's own video window (whole disc), for its window procedure.
    void own_window_painted();
    void own_window_destroyed();
    // Where keys typed on the own window go: the window of the last command with a callback.
    win::HWND key_window() const;

    // PictureActivity: its pictures keep the screen saver away while they play.
    bool pictures_moving() const override { return engine_ && engine_->playing(); }
    win::HWND picture_window() const override { return engine_ ? engine_->window() : 0; }
    const char* activity_name() const override { return vcd_file_ || whole_disc_ ? "Playing a Video CD" : "Playing video"; }

private:
    using Args = std::vector<std::string>;

    win::MCIERROR cmd_load(const MciCommand& cmd);
    win::MCIERROR cmd_play(const MciCommand& cmd);
    win::MCIERROR cmd_seek(const MciCommand& cmd);
    win::MCIERROR cmd_status(const MciCommand& cmd, std::string& reply);
    win::MCIERROR cmd_set(const MciCommand& cmd);
    win::MCIERROR cmd_setaudio(const MciCommand& cmd);
    win::MCIERROR cmd_where(const MciCommand& cmd, std::string& reply);
    win::MCIERROR cmd_window(const MciCommand& cmd);
    win::MCIERROR cmd_info(const MciCommand& cmd, std::string& reply);
    win::MCIERROR cmd_configure(const MciCommand& cmd);
    win::MCIERROR cmd_save(const MciCommand& cmd);

    win::MCIERROR open_whole_disc();
    win::MCIERROR install(std::vector<Segment> segments, std::unique_ptr<Demuxer> first, bool auto_pause);
    void unload();
    win::MCIERROR need_medium() const;

    // Positions in the current time format.
    win::MCIERROR parse_position(const std::string& text, std::int64_t& ms, std::optional<std::int64_t>& sector);
    std::string format_position(std::int64_t ms) const;
    std::int64_t sector_of(std::int64_t ms) const;
    std::int64_t ms_of_sector(std::int64_t sector) const;
    int track_of(std::int64_t ms) const;

    void remember(const MciCommand& cmd);
    void apply_audio_settings();

    // EngineListener
    void engine_reached_end() override;
    void engine_failed() override;
    void engine_auto_paused() override;

    int device_id_ = 0;
    win::HWND last_callback_ = 0;
    bool whole_disc_ = false;
    std::unique_ptr<Engine> engine_;
    TimeFormat format_ = TimeFormat::ms;
    bool paused_ = false;

    PendingNotify notify_;

    // The loaded medium.
    std::string name_;               // as loaded
    bool vcd_file_ = false;          // read as Video CD sectors
    std::int64_t first_sector_ = 0;  // absolute disc sector of the file's first sector
    std::int64_t file_sectors_ = 0;
    // Sectors and time are tied at one point (the start, or the last sector played from).
    std::int64_t anchor_sector_ = 0;
    std::int64_t anchor_ms_ = 0;
    std::string disc_kind_;
    int toc_tracks_ = 0;
    win::MCIERROR disc_error_ = 0;   // why a whole disc has no medium

    // Output.
    win::HWND window_ = 0;       // from "window handle"
    win::HWND own_window_ = 0;   // whole disc
    int left_volume_ = 1000, right_volume_ = 1000;
    AudioSource source_ = AudioSource::stereo;
    bool muted_ = false;
};

}  // namespace plat::mpeg
