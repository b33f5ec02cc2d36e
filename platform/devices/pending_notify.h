// The one "play ... notify" a device has pending: what becomes of it is posted once, to the
// window that asked, as MM_MCINOTIFY (successful, superseded, aborted or failure).
#pragma once

#include "platform/mci_device.h"

namespace plat {

class PendingNotify {
public:
    explicit PendingNotify(int device_id) : device_id_(device_id) {}

    bool pending() const { return pending_; }
    win::HWND window() const { return window_; }

    // A command with "notify" and a callback becomes the pending one (the caller has already
    // ended the one before).
    void arm(const MciCommand& cmd) {
        if (!cmd.notify || !cmd.callback) return;
        pending_ = true;
        window_ = cmd.callback;
    }
    // Forgotten without a notice: a resume takes the play over with its own.
    void drop() { pending_ = false; }
    // Posts `code` for the pending command, if there is one.
    void end(win::WPARAM code) {
        if (!pending_) return;
        pending_ = false;
        post_mci_notify(window_, code, device_id_);
    }
    void supersede() { end(win::MCI_NOTIFY_SUPERSEDED); }
    void abort() { end(win::MCI_NOTIFY_ABORTED); }

    // A command that is done at once: its notice, when it asked for one.
    void done_now(const MciCommand& cmd, win::WPARAM code = win::MCI_NOTIFY_SUCCESSFUL) const {
        if (cmd.notify && cmd.callback) post_mci_notify(cmd.callback, code, device_id_);
    }

private:
    int device_id_;
    bool pending_ = false;
    win::HWND window_ = 0;
};

}  // namespace plat
