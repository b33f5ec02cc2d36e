// The desktop's media keys and player widgets (MPRIS on the session bus). The service runs on a
// thread of its own and never calls the player from there: what a client asks is queued and
// handed to the player on the player thread, from the message loop; what the client reads is the
// player's own answer, taken on the player thread too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

enum class PlaybackStatus { stopped, playing, paused };

// What a client sees of the player.
struct MediaState {
    PlaybackStatus status = PlaybackStatus::stopped;
    std::string title;     // empty: nothing open
    std::string track_id;  // a D-Bus object path naming what plays
    std::int64_t length_us = 0;
    int disc_number = 0;   // the disc's number in a set of several discs; 0: a disc alone
    double volume = 0.0;   // 0..1
    bool can_play = false, can_pause = false, can_go_next = false, can_go_previous = false;
    bool can_seek = false;
    bool operator==(const MediaState&) const = default;
};

enum class MediaCommand { raise, quit, play, pause, play_pause, stop, next, previous, seek, set_position, set_volume };

struct MediaRequest {
    MediaCommand command = MediaCommand::play;
    std::int64_t time_us = 0;  // seek: the offset; set_position: the position
    std::string track_id;      // set_position: the track it is meant for
    double volume = 0.0;       // set_volume: 0..1
};

// The player's side. Called on the player thread only.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual MediaState media_state() = 0;
    virtual std::int64_t media_position_us() = 0;
    // Runs the request; true when the position jumped (a seek), so clients hear of it.
    virtual bool media_request(const MediaRequest& request) = 0;
};

// The service while it lives. Without a session bus it traces one line and does nothing.
class MediaKeys {
public:
    explicit MediaKeys(MediaPlayer& player);
    ~MediaKeys();
    MediaKeys(const MediaKeys&) = delete;
    MediaKeys& operator=(const MediaKeys&) = delete;
    bool running() const;

    struct Service;

private:
    std::unique_ptr<Service> service_;
};

}  // namespace plat
