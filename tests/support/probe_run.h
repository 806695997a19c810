// Quiltmark started inside a test program as the product starts it: its own
// run_quiltmark(), packed page, command handler and window control, plus a
// probe script appended to the shell's own scripts that reports what the page
// shows through the test-only command `test_probe`. What the test drives in
// between it schedules from those reports (gtk_test_support.h's later()).
//
// Start at run_with_probe().
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands.h"

namespace qm::test {

struct ProbeRun {
    std::string_view probe_script;
    // Each report the probe script sends.
    std::function<void(const Json& report)> on_report;
    // Each other page command, seen before the product's handler answers it.
    std::function<void(const CommandCall& call)> on_command;
    // A run that hangs fails and has its window closed after this long ...
    unsigned timeout_s = 90;
    // ... with this said about how far it came, when given.
    std::function<std::string()> progress;
};

// Runs Quiltmark until its window closes (or the time is up); answers
// start-up's exit status.
int run_with_probe(const ProbeRun& run);

}  // namespace qm::test
