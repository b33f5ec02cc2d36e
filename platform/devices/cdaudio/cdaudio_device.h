// The built-in CD audio device "cdaudio": plays the CD-DA tracks of the disc in the default
// CD-ROM drive through the platform's sound output, addressed in tmsf (also msf and ms).
//
// A seek moves the play without ending it: while playing, the device goes on playing from the
// target to the same "to" point, and a pending "play ... notify" stays pending and ends as it
// would have; while paused it stays paused, and "resume" goes on from the target; while
// stopped it stays stopped there, and a "play" without "from" starts there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_out.h"
#include "platform/cdrom.h"
#include "platform/host.h"
#include "platform/devices/pending_notify.h"
#include "platform/mci_device.h"

namespace plat::cdaudio {

inline constexpr int kFramesPerSector = 588;  // 2352 bytes of 16-bit stereo
inline constexpr int kSectorsPerSecond = 75;

class CdAudioDevice final : public MciDevice, public LoopHook {
public:
    explicit CdAudioDevice(const MciOpenRequest& request);
    ~CdAudioDevice() override;

    win::MCIERROR command(const MciCommand& cmd, std::string& reply) override;
    std::string error_text(win::MCIERROR code) const override;

    std::uint32_t next_due_ms(std::uint32_t now) override;
    void run(std::uint32_t now) override;

private:
    enum class Format { tmsf, msf, ms };

    win::MCIERROR refresh_disc();
    win::MCIERROR parse_position(const std::string& text, std::int32_t& lsn) const;
    std::string format_position(std::int32_t lsn) const;
    int track_at(std::int32_t lsn) const;
    std::int32_t position_lsn();
    void start(std::int32_t from, std::int32_t to);
    void halt();
    void worker_main();

    int device_id_ = 0;
    int drive_ = -1;
    std::vector<TrackInfo> tracks_;
    std::int32_t disc_end_ = 0;
    Format format_ = Format::msf;
    PendingNotify notify_;
    bool paused_ = false;
    bool hook_added_ = false;

    // The play: sectors [play_from_, play_to_), the output counts from clock_base_.
    std::unique_ptr<AudioStream> stream_;
    std::int32_t play_from_ = 0, play_to_ = 0;
    std::int32_t stopped_at_ = 0;
    bool playing_ = false;
    bool sound_wanted_ = false;

    // Shared with the reader thread.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::uint32_t serial_ = 0;
    std::int32_t read_next_ = 0;     // next sector to read (reader)
    std::int32_t read_end_ = 0;
    std::int32_t clock_base_ = 0;    // sector at frames_played() == 0
    bool reading_ = false;
    bool read_done_ = false;
    bool read_failed_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace plat::cdaudio
