// The DPI step: see dpi_awareness.h.
#include "dpi_awareness.h"

#include <windows.h>

namespace qm::wv2 {
namespace {

using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetAwarenessFn = HRESULT(WINAPI*)(int);
using SetAwareFn = BOOL(WINAPI*)();

constexpr int process_per_monitor_dpi_aware = 2;  // PROCESS_DPI_AWARENESS

// Gives nullptr both when the module is absent and when it lacks the function, so callers need one
// test. A module loaded here is never freed, which keeps the returned pointer callable.
template <typename Fn>
Fn lookup(const wchar_t* module_name, const char* name, bool load) {
    HMODULE module = load ? LoadLibraryExW(module_name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)
                          : GetModuleHandleW(module_name);
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

DpiStep make_process_dpi_aware() {
    // user32 is always loaded in a GUI process; shcore may not be.
    if (auto set_context =
            lookup<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext", false)) {
        // A refusal falls through to the next weaker call. Where the function exists but rejects
        // V2, for example, the second call is tried and the result is per_monitor.
        if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return DpiStep::per_monitor_v2;
        if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return DpiStep::per_monitor;
    }
    // This one is looked up with `load` true, and only in the system directory, so a DLL of the
    // same name beside the executable is not picked up.
    if (auto set_awareness = lookup<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness", true)) {
        if (SUCCEEDED(set_awareness(process_per_monitor_dpi_aware))) return DpiStep::shcore;
    }
    if (auto set_aware = lookup<SetAwareFn>(L"user32.dll", "SetProcessDPIAware", false)) {
        if (set_aware()) return DpiStep::system_aware;
    }
    return DpiStep::none;
}

const char* dpi_step_name(DpiStep step) {
    switch (step) {
        case DpiStep::per_monitor_v2: return "per-monitor v2";
        case DpiStep::per_monitor: return "per-monitor";
        case DpiStep::shcore: return "per-monitor (shcore)";
        case DpiStep::system_aware: return "system aware";
        // Leaving out a default case lets the compiler warn when a new DpiStep has no name here.
        case DpiStep::none: break;
    }
    return "unaware";
}

}  // namespace qm::wv2
