// What the two end-to-end programs (e2e_flow.cpp, e2e_soak.cpp) share: Quiltmark
// started as the product starts, with a probe script added after the shell's
// own scripts that reports through the test-only command `test_probe`; the
// desktop seen from outside, through an X connection of our own; and the
// window closed as the user closes it. Start reading at run_with_probe().
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands.h"
#include "gtk_test_support.h"
#include "snap_layout.h"
#include "x11_desktop.h"

namespace qm::e2e {

// Every placement is read back here (tests/platform's XDesktop), never through
// the window control under test. Opened on first use, from within the loop, so
// that GTK has set up its X error handling first and XDesktop's goes on top.
qm::testing::XDesktop& observer();

std::string text(const SnapRect& r);

// Closes the window as the user does: the window manager's close request.
void close_by_window_manager();

struct ProbeRun {
    std::string_view probe_script;
    // Each report the probe script sends.
    std::function<void(const Json& report)> on_report;
    // Each page command, seen before the product's handler answers it.
    std::function<void(const CommandCall& call)> on_command;
};

// Runs Quiltmark until its window closes, or fails the run after 90 s;
// answers start-up's exit status.
int run_with_probe(const ProbeRun& run);

}  // namespace qm::e2e
