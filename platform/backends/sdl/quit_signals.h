// SIGTERM and SIGINT as a request to end the program, seen by the player thread wherever it is
// (the message loop, a box, the file chooser). A thread of its own takes the signals, so no
// signal ever interrupts a library call.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace plat {

class QuitSignals {
public:
    // Blocks the two signals for this thread and every thread made after it; call before any
    // other thread starts. `woken` runs on the watching thread when one arrives.
    explicit QuitSignals(std::function<void()> woken);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // A signal has arrived.
    bool requested() const { return requested_.load(); }

    // The program is on its way out (a signal, a lost display): if it is still here after
    // `grace_ms`, or a second signal comes, the watching thread ends the process itself, so a
    // player stuck in a call cannot keep it alive.
    void ending(int grace_ms);

private:
    void watch();

    std::function<void()> woken_;
    std::atomic<bool> requested_{false};
    std::atomic<int> grace_ms_{-1};
    std::atomic<bool> stopping_{false};
    int signal_fd_ = -1;
    int stop_fd_ = -1;  // an eventfd: the destructor, or ending(), wakes the thread
    std::thread thread_;
};

}  // namespace plat
