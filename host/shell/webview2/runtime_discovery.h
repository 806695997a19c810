// Finding the WebView2 runtime and the way to create its environment.
//
// Two ways, tried in this order by find_environment_entry():
//  1. WebView2Loader.dll beside quiltmark.exe: Microsoft's loader and its
//     published entry point, which does its own runtime discovery.
//  2. The installed Evergreen runtime, found as Microsoft documents it: the
//     "pv" (version) value of the EdgeUpdate client key of the runtime, first
//     machine-wide, then per user. A registration counts only when its
//     version is at least minimum_runtime_version and its files are there:
//     a machine-wide key left behind by a removed runtime falls through to
//     the per-user one. The runtime's EmbeddedBrowserWebView.dll for this
//     process's architecture is loaded by absolute path and its own
//     environment entry point called.
// Neither: the runtime is missing, and the shell shows its error dialog.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webview2_abi.h"

namespace qm::wv2 {

// An installed Evergreen runtime, as its EdgeUpdate client key describes it.
struct InstalledRuntime {
    std::wstring version;   // "pv", e.g. "120.0.2210.91"
    std::wstring location;  // "location": the folder holding the version folders
    bool per_user = false;  // found under HKCU rather than HKLM
};

// The registry value "pv" counts as an installed runtime only when it is
// present, non-empty and not "0.0.0.0" (what an uninstall leaves behind).
bool is_installed_version(const std::wstring& pv);

// The oldest runtime the shell can use. Every interface it calls
// (ICoreWebView2 up to AddWebResourceRequestedFilter, the controller, the
// environment, the settings, and the event arguments and handlers of
// webview2_abi.h) is in the first stable release of WebView2, SDK
// 1.0.622.22, whose runtimes start at 86.0.622.38; none comes from a later
// ICoreWebView2_N. An older runtime is a pre-release one whose vtables are
// not that contract.
inline constexpr std::wstring_view minimum_runtime_version = L"86.0.622.38";

// "a.b.c.d", four decimal numbers of at most nine digits each; nothing for
// any other text.
using RuntimeVersion = std::array<std::uint32_t, 4>;
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// A version that parses and is at least minimum_runtime_version.
bool is_supported_version(std::wstring_view pv);

// The registrations whose "pv" counts as installed, in the order they are
// tried: HKLM (the 32-bit registry view, where the machine-wide installer
// writes), then HKCU.
std::vector<InstalledRuntime> registered_runtimes();

// The folder below EBWebView for the architecture this process runs as.
std::wstring_view runtime_architecture_folder();

// The runtime's DLL for this process's architecture below `runtime`.
std::wstring embedded_browser_dll_path(const InstalledRuntime& runtime);

// Absolute path of a file in the folder of this executable.
std::wstring path_beside_executable(const wchar_t* file_name);

// Creates the environment asynchronously; `handler` is called on this thread
// once the environment exists or has failed.
struct EnvironmentEntry {
    enum class Kind { loader, installed_runtime } kind;
    HMODULE module;
    // Starts the creation; S_OK when `handler` will be called.
    HRESULT(*start)
    (const EnvironmentEntry& entry, const wchar_t* user_data_folder,
     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
    FARPROC proc;
    // The runtime's version where discovery knows it (not through the loader).
    std::wstring version;
};

// The first way that is available, or nothing when there is no runtime.
std::optional<EnvironmentEntry> find_environment_entry();

// Where the web view keeps its profile: the per-user local application data
// folder, under the application's identifier.
std::wstring user_data_folder(const wchar_t* identifier);

}  // namespace qm::wv2
