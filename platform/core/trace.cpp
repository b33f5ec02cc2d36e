// OutputDebugString's sink: nothing when VORNET_TRACE is unset, stderr for "-", else appended to
// the file it names. A file that cannot be opened is said once on stderr; the program runs on.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/trace.h"
#include "platform/win.h"
#include "platform/i18n.h"

namespace plat {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Sink {
    bool configured = false;
    bool to_stderr = false;
    std::unique_ptr<std::FILE, FileCloser> file;
    bool capturing = false;
    std::string captured;
};

Sink& sink() {
    static Sink s;
    return s;
}

void configure(Sink& s) {
    s.configured = true;
    const char* target = std::getenv("VORNET_TRACE");
    if (!target || !*target) return;
    if (std::string(target) == "-") {
        s.to_stderr = true;
        return;
    }
    s.file.reset(std::fopen(target, "a"));
    if (!s.file)
        std::fprintf(stderr, "vornet: %s\n",
                     plat::formatted(_("cannot open the trace file %s; tracing is off"), target).c_str());
}

}  // namespace

void trace_capture(bool on) {
    sink().capturing = on;
    sink().captured.clear();
}
std::string trace_text() { return sink().captured; }
void trace_clear() { sink().captured.clear(); }
std::size_t trace_size() { return sink().captured.size(); }

}  // namespace plat

namespace win {

void OutputDebugString(const char* text) {
    if (!text) return;
    auto& s = plat::sink();
    if (s.capturing) {
        s.captured += text;
        return;
    }
    if (!s.configured) plat::configure(s);
    if (s.to_stderr) {
        std::fputs(text, stderr);
    } else if (s.file) {
        std::fputs(text, s.file.get());
        std::fflush(s.file.get());
    }
}

}  // namespace win
