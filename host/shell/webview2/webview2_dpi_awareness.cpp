// The DPI step: see webview2_dpi_awareness.h.
#include "webview2_dpi_awareness.h"

namespace qm::shell::webview2 {
namespace {

using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetAwarenessFn = HRESULT(WINAPI*)(int);
using SetAwareFn = BOOL(WINAPI*)();

constexpr int process_per_monitor_dpi_aware = 2;  // PROCESS_DPI_AWARENESS

// The result keeps its null, so callers can test it directly in an if. The detour through void*
// avoids the warning compilers give for casting between unrelated function pointer types.
template <typename Fn>
Fn find(const ExportLookup& lookup, const wchar_t* module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(lookup(module, name)));
}

}  // namespace

// A module that is already loaded is reused; otherwise only System32 is searched, so a file of the
// same name beside the executable is not picked up. The loaded module is not freed here, because
// the returned address is valid only while it stays loaded.
FARPROC system_export(const wchar_t* module, const char* name) {
    HMODULE handle = GetModuleHandleW(module);
    if (!handle) handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return handle ? GetProcAddress(handle, name) : nullptr;
}

DpiStep make_process_dpi_aware(const ExportLookup& lookup) {
    if (const auto set_context =
            find<SetContextFn>(lookup, L"user32.dll", "SetProcessDpiAwarenessContext")) {
        // A system that has the function but does not know the V2 context refuses it, so the older
        // context gets its own try before shcore.
        if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return DpiStep::per_monitor_v2;
        if (set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return DpiStep::per_monitor;
    }
    if (const auto set_awareness =
            find<SetAwarenessFn>(lookup, L"shcore.dll", "SetProcessDpiAwareness")) {
        if (SUCCEEDED(set_awareness(process_per_monitor_dpi_aware))) return DpiStep::shcore;
    }
    if (const auto set_aware = find<SetAwareFn>(lookup, L"user32.dll", "SetProcessDPIAware")) {
        if (set_aware()) return DpiStep::system_aware;
    }
    return DpiStep::none;
}

const char* dpi_step_name(DpiStep step) {
    // There is no default case, so a compiler can warn when a new DpiStep is not named here.
    switch (step) {
        case DpiStep::per_monitor_v2:
            return "per-monitor v2";
        case DpiStep::per_monitor:
            return "per-monitor";
        case DpiStep::shcore:
            return "per-monitor (shcore)";
        case DpiStep::system_aware:
            return "system aware";
        case DpiStep::none:
            break;
    }
    return "unaware";
}

}  // namespace qm::shell::webview2
