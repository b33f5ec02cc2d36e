/*
 * Merges three sources into one text in the order things happen: the platform's trace, its message
 * boxes and the commands sent to the scripted MCI device. Commands arrive through a hook, while
 * trace and boxes are only polled, so each command, heading or note first calls flush to write
 * what came before it. Two counters remember how much of the trace and of the box list has been
 * written. The finished text, with run-dependent parts replaced, is then compared with a stored
 * file or written over it.
 */
#include "tests/golden/golden_log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/backends/headless/headless.h"
#include "platform/trace.h"
#include "tests/support/platform_test.h"

namespace golden {

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    // Reads the bytes as unsigned: a negative char would count as below 0x20 and be widened by
    // %02X to something like FFFFFFE9 instead of E9.
    for (unsigned char c : s) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

GoldenLog::GoldenLog(vtest::ScriptedMci& mci) : mci_(mci) {
    // Starts at the present ends, so what was traced or shown before the log existed stays out of
    // it.
    trace_seen_ = plat::trace_size();
    boxes_seen_ = plat::headless::boxes().size();
    // The hook captures this, so the log must not move and must be destroyed before the device it
    // refers to.
    mci_.on_command = [this](const std::string& command) {
        flush();
        out_ += "mci   " + Quoted(command) + "\n";
    };
}

GoldenLog::~GoldenLog() { mci_.on_command = nullptr; }

// Trace text goes out a line at a time; a line the program writes in pieces stays one line
// unless something else happens between the pieces.
void GoldenLog::emit_trace(const std::string& piece) {
    std::size_t start = 0;
    while (start < piece.size()) {
        const std::size_t nl = piece.find('\n', start);
        // A last piece without a line end is written as it stands.
        const std::size_t end = nl == std::string::npos ? piece.size() : nl + 1;
        out_ += "trace " + Quoted(piece.substr(start, end - start)) + "\n";
        start = end;
    }
}

void GoldenLog::flush() {
    const std::string trace = plat::trace_text();
    if (trace.size() < trace_seen_) trace_seen_ = 0;  // the test cleared it
    const auto& boxes = plat::headless::boxes();
    if (boxes.size() < boxes_seen_) boxes_seen_ = 0;
    for (; boxes_seen_ < boxes.size(); ++boxes_seen_) {
        const auto& b = boxes[boxes_seen_];
        // Clamps the box's position to the part of the trace not yet written. With 40 written of
        // 100, a position of 30 becomes 40 and one of 120 becomes 100; otherwise the length below
        // would wrap around or the next substr would throw.
        const std::size_t at = b.trace_at < trace_seen_ ? trace_seen_ : (b.trace_at > trace.size() ? trace.size() : b.trace_at);
        emit_trace(trace.substr(trace_seen_, at - trace_seen_));
        trace_seen_ = at;
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%X", b.flags);
        out_ += "box   " + Quoted(b.text) + " " + Quoted(b.caption) + " " + flags + "\n";
    }
    emit_trace(trace.substr(trace_seen_));
    trace_seen_ = trace.size();
}

void GoldenLog::step(const std::string& what) {
    flush();
    out_ += "## " + what + "\n";
}

void GoldenLog::note(const std::string& text) {
    flush();
    out_ += "note  " + text + "\n";
}

std::string GoldenLog::text() {
    flush();
    // Works on a copy, so a replacement registered late still applies to everything logged
    // earlier.
    std::string s = out_;
    for (const auto& [from, to] : replacements_) {
        // An empty text is found at every position, and the loop below would never end.
        if (from.empty()) continue;
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    }
    return s;
}

std::string CompareWithGolden(const std::string& name, const std::string& actual) {
    namespace fs = std::filesystem;
    const char* source = std::getenv("VORNET_SOURCE_DIR");
    const fs::path golden = fs::path(source ? source : ".") / "tests/golden/data" / (name + ".txt");
    const char* update = std::getenv("VORNET_GOLDEN_UPDATE");
    // In update mode nothing is compared: the run becomes the golden file and the check passes.
    if (update && std::string(update) == "1") {
        vtest::write_file(golden.string(), actual);
        return "";
    }
    const std::string expected = vtest::read_file(golden.string());
    // Beside the test programs of the build tree (the test itself runs in a directory of its own).
    const char* bin = std::getenv("VORNET_BIN_DIR");
    // The parent of the bin directory is the build tree: /b/bin gives /b/tests/golden.
    const fs::path actual_dir = bin ? fs::path(bin).parent_path() / "tests" / "golden" : fs::current_path();
    std::error_code made;
    fs::create_directories(actual_dir, made);
    const fs::path actual_path = actual_dir / (name + "-ACTUAL.txt");
    if (expected == actual) {
        std::error_code ec;
        // Clears away the file of an earlier mismatch; with an error code, a file that is not
        // there does no harm.
        fs::remove(actual_path, ec);
        return "";
    }
    vtest::write_file(actual_path.string(), actual);
    std::string message = "the run differs from " + golden.string() + "; it is in " + actual_path.string() +
                          " (VORNET_GOLDEN_UPDATE=1 writes it as the golden file)\n";
    const std::string command = "diff -u '" + golden.string() + "' '" + actual_path.string() + "' | head -n 120";
    // The diff is an extra: if it cannot be started, the message is still not empty and the check
    // still fails.
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) message.append(buf, n);
        ::pclose(p);
    }
    return message;
}

}  // namespace golden
