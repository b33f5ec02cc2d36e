/*
 * Sends the MCI commands to answer(), which calls the hook, logs the command, notes the callback
 * window and then replies from the rules, or with an empty success when none matches. The
 * interceptor holds a pointer to this object, so the destructor must remove it.
 */
#include "tests/support/scripted_mci.h"

#include "platform/mci_testing.h"

namespace vtest {

ScriptedMci::ScriptedMci() {
    plat::set_mci_interceptor([this](const std::string& c, std::string& r, win::HWND cb) { return answer(c, r, cb); });
}

ScriptedMci::~ScriptedMci() { plat::set_mci_interceptor(nullptr); }

void ScriptedMci::on(const std::string& prefix, const std::string& reply, win::MCIERROR error, int times) {
    rules_.push_back({prefix, reply, error, times});
}

void ScriptedMci::error_text(win::MCIERROR code, const std::string& text) { plat::set_mci_error_text(code, text); }

std::vector<std::string> ScriptedMci::since(std::size_t from) const {
    if (from >= log_.size()) return {};
    return std::vector<std::string>(log_.begin() + static_cast<long>(from), log_.end());
}

void ScriptedMci::notify(win::WPARAM code, win::HWND to) {
    win::PostMessage(to ? to : last_notify_, win::MM_MCINOTIFY, code, 1);
}

win::MCIERROR ScriptedMci::answer(const std::string& command, std::string& reply, win::HWND callback) {
    if (on_command) on_command(command);
    log_.push_back(command);
    if (command.find(" notify") != std::string::npos) last_notify_ = callback;
    // Goes backwards so that a test can override an earlier, broader rule.
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (command.compare(0, it->prefix.size(), it->prefix) != 0) continue;
        reply = it->reply;
        const win::MCIERROR e = it->error;
        // std::next(it).base() is the forward iterator to this same rule, which erase needs. Rules
        // with times 0 are not counted down and stay.
        if (it->times > 0 && --it->times == 0) rules_.erase(std::next(it).base());
        return e;
    }
    reply.clear();
    return 0;
}

}  // namespace vtest
