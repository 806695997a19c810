// The DPI step: before any window exists, make the process per-monitor DPI
// aware, so that window geometry (and the snaps) are in physical pixels and
// the main window is sized for its own monitor.
//
// Every function is looked up at run time: each was added in a later
// Windows release than the previous one, and the executable must still
// start on a system that lacks the newer ones.
#pragma once

namespace qm::wv2 {

// Which call took effect.
enum class DpiStep {
    per_monitor_v2,  // SetProcessDpiAwarenessContext(PER_MONITOR_AWARE_V2)
    per_monitor,     // SetProcessDpiAwarenessContext(PER_MONITOR_AWARE)
    shcore,          // SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE)
    system_aware,    // SetProcessDPIAware()
    none,            // every call was missing or refused
};

// Tries the calls in the order above and stops at the first that succeeds.
DpiStep make_process_dpi_aware();

const char* dpi_step_name(DpiStep step);

}  // namespace qm::wv2
