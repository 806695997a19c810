// The DPI step: before any window exists, make the process per-monitor DPI
// aware, so that window geometry (and the snaps) are in physical pixels and
// the main window is sized for its own monitor.
//
// Every function is looked up at run time: each was added in a later
// Windows release than the one after it in the list, and the executable must
// still start on a system that lacks the newer ones.
#pragma once

#include <windows.h>

#include <functional>

namespace qm::shell::webview2 {

// Which call took effect.
enum class DpiStep {
    per_monitor_v2,  // SetProcessDpiAwarenessContext(PER_MONITOR_AWARE_V2)
    per_monitor,     // SetProcessDpiAwarenessContext(PER_MONITOR_AWARE)
    shcore,          // SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE)
    system_aware,    // SetProcessDPIAware()
    none,            // every call was missing or refused
};

// Finds an exported function: module file name, export name -> address or null.
using ExportLookup = std::function<FARPROC(const wchar_t* module, const char* name)>;

// The system's exports (user32 is loaded in every GUI process; shcore is
// loaded from System32 only when it is needed).
FARPROC system_export(const wchar_t* module, const char* name);

// Tries the calls in the order above and stops at the first that succeeds.
DpiStep make_process_dpi_aware(const ExportLookup& lookup = system_export);

const char* dpi_step_name(DpiStep step);

}  // namespace qm::shell::webview2
