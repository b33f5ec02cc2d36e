// The watching thread reads the signals from a signalfd; they are blocked everywhere else.
#include "platform/backends/sdl/quit_signals.h"
#include "platform/i18n.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace plat {
namespace {

// Blocking, the signalfd and the child's unblocking all use this one set, so they cannot drift
// apart.
sigset_t quit_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// A program started from here (a helper of the toolkit) gets the signals as usual.
void unblock_in_child() {
    sigset_t set = quit_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// An eventfd takes writes of exactly eight bytes. The result is ignored: if the counter is too
// full to add to, the descriptor is readable already and the thread wakes anyway.
void poke(int fd) {
    const std::uint64_t one = 1;
    if (fd >= 0) (void)!::write(fd, &one, sizeof one);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> woken) : woken_(std::move(woken)) {
    sigset_t set = quit_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A fork handler cannot be removed, so the static registers it once however many objects are
    // made.
    static const bool registered = pthread_atfork(nullptr, nullptr, unblock_in_child) == 0;
    (void)registered;
    signal_fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signal_fd_ < 0 || stop_fd_ < 0) {
        // Without the thread the signals keep their default action and end the process.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    // Started last: the thread inherits the blocked mask and finds both descriptors ready.
    thread_ = std::thread([this] { watch(); });
}

// The flag is set before the poke so the woken thread sees it, and the join comes before the
// descriptors close under its poll.
QuitSignals::~QuitSignals() {
    stopping_.store(true);
    poke(stop_fd_);
    if (thread_.joinable()) thread_.join();
    if (signal_fd_ >= 0) ::close(signal_fd_);
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

// Only the first call sets the grace time, since the exchange succeeds only from -1. A later call
// can neither extend nor shorten it.
void QuitSignals::ending(int grace_ms) {
    int none = -1;
    if (grace_ms_.compare_exchange_strong(none, grace_ms)) poke(stop_fd_);
}

void QuitSignals::watch() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline{};
    bool armed = false;
    for (;;) {
        // The deadline is fixed once, when the thread first sees a grace time; later wake-ups wait
        // only for what is left of it. Until then the timeout of -1 waits without end.
        if (!armed && grace_ms_.load() >= 0) {
            armed = true;
            deadline = Clock::now() + std::chrono::milliseconds(grace_ms_.load());
        }
        int timeout = -1;
        if (armed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        const int n = ::poll(fds, 2, timeout);
        // Tested before the timeout, so an orderly destruction at the last moment does not end the
        // process.
        if (stopping_.load()) return;
        if (n == 0 && armed) {
            std::fprintf(stderr, "vornet: %s\n", _("the program did not end in time; stopping it"));
            ::_exit(1);
        }
        if (n < 0) continue;
        // Reading resets the counter; left set, it would make every following poll return at once.
        if (fds[1].revents & POLLIN) {
            std::uint64_t value = 0;
            (void)!::read(stop_fd_, &value, sizeof value);
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info;
            // The descriptor does not block, so this loop ends when no signal is left to read.
            while (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (requested_.exchange(true)) ::_exit(1);  // asked twice: at once
                ending(3000);
                if (woken_) woken_();
            }
        }
    }
}

}  // namespace plat
