// The scripted MCI device for tests: records every command string exactly as sent, answers from a
// per-test script, and posts notifications when the test says.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win.h"

namespace vtest {

class ScriptedMci {
public:
    // Installs itself as the MCI layer's interceptor; uninstalls on destruction.
    ScriptedMci();
    ~ScriptedMci();
    ScriptedMci(const ScriptedMci&) = delete;
    ScriptedMci& operator=(const ScriptedMci&) = delete;

    // Answers a command that starts with `prefix` (the newest matching rule wins). A rule with
    // `times` > 0 is used that often and then forgotten.
    void on(const std::string& prefix, const std::string& reply, win::MCIERROR error = 0, int times = 0);
    // The text mciGetErrorString gives for a code.
    void error_text(win::MCIERROR code, const std::string& text);

    const std::vector<std::string>& log() const { return log_; }
    // The commands sent, from index `from` on.
    std::vector<std::string> since(std::size_t from) const;
    void clear() { log_.clear(); }
    // The callback window of the last command that carried "notify".
    win::HWND last_notify_window() const { return last_notify_; }
    // Posts MM_MCINOTIFY with `code` to the last notify window (or `to`).
    void notify(win::WPARAM code, win::HWND to = 0);
    // Called with every command as it arrives, before it is answered (a recorder's hook).
    std::function<void(const std::string&)> on_command;

private:
    struct Rule {
        std::string prefix;
        std::string reply;
        win::MCIERROR error = 0;
        int times = 0;
    };
    win::MCIERROR answer(const std::string& command, std::string& reply, win::HWND callback);

    std::vector<Rule> rules_;
    std::vector<std::string> log_;
    win::HWND last_notify_ = 0;
};

}  // namespace vtest
