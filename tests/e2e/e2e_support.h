// What the end-to-end programs (e2e_flow.cpp, e2e_soak.cpp, e2e_bar.cpp) share
// beside Quiltmark's start with a probe (tests/support/probe_run.h): the
// desktop seen from outside, through an X connection of our own, and the
// window closed as the user closes it. Start reading at observer().
#pragma once

#include <string>
#include <string_view>

#include "gtk_test_support.h"
#include "probe_run.h"
#include "snap_layout.h"
#include "x11_desktop.h"

namespace qm::e2e {

// Every placement is read back here (tests/platform's XDesktop), never through
// the window control under test. Opened on first use, from within the loop, so
// that GTK has set up its X error handling first and XDesktop's goes on top.
qm::test::XDesktop& observer();

std::string text(const SnapRect& r);

// Closes the window as the user does: the window manager's close request.
void close_by_window_manager();

// The scenario's run, until the window manager closes the window; that
// close is checked too: exit status 0.
int run_to_close(const test::ProbeRun& run);

}  // namespace qm::e2e
