// Golden traces: what a scenario run shows to the outside, in the order it happens (the trace
// text, every MCI command string as sent, every message box), written as text and held against
// a file kept under tests/golden/data/. A mismatch writes NAME-ACTUAL.txt in the build tree (tests/golden/)
// and shows the diff; VORNET_GOLDEN_UPDATE=1 writes the golden files instead.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scripted_mci.h"

namespace golden {

class GoldenLog {
public:
    // Hooks the scripted device: every command is logged when it arrives.
    explicit GoldenLog(vtest::ScriptedMci& mci);
    ~GoldenLog();
    GoldenLog(const GoldenLog&) = delete;
    GoldenLog& operator=(const GoldenLog&) = delete;

    // A heading for what the scenario does next.
    void step(const std::string& what);
    // A note of the test's own (a state the scenario wants kept in the record).
    void note(const std::string& text);
    // Every text of the run so far, with the replacements applied.
    std::string text();
    // Parts of the text that differ from run to run (temporary directories) and their stand-ins.
    void replace(const std::string& from, const std::string& to) { replacements_.emplace_back(from, to); }

private:
    void flush();
    void emit_trace(const std::string& piece);

    vtest::ScriptedMci& mci_;
    std::string out_;
    std::size_t trace_seen_ = 0;
    std::size_t boxes_seen_ = 0;
    std::string pending_line_;
    std::vector<std::pair<std::string, std::string>> replacements_;
};

// A text written with C escapes inside double quotes, so blanks and line ends are plain to see.
std::string Quoted(const std::string& s);

// Compares `actual` with tests/golden/data/NAME.txt; returns an empty string when equal, else the
// diff (and leaves NAME-ACTUAL.txt in the build tree).
std::string CompareWithGolden(const std::string& name, const std::string& actual);

}  // namespace golden

// Holds a run against its golden file.
#define EXPECT_GOLDEN(name, log)                                           \
    do {                                                                   \
        const std::string golden_diff_ = golden::CompareWithGolden((name), (log).text()); \
        EXPECT_TRUE(golden_diff_.empty()) << golden_diff_;                 \
    } while (0)
