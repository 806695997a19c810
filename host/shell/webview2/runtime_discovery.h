// Finding the WebView2 runtime and the way to create its environment, by the
// rules of Microsoft's loader (CreateCoreWebView2EnvironmentWithOptions in
// the SDK's WebView2.idl), so that a machine pinned to a runtime by its
// administrator or its developer gets that runtime.
//
// find_environment_entry() tries, in this order:
//  1. WebView2Loader.dll beside quiltmark.exe: Microsoft's loader and its
//     published entry point, which does its own discovery.
//  2. A fixed-version runtime folder, when one is named: the environment
//     variable WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, else the policy value
//     BrowserExecutableFolder (below). A folder named there is the only one
//     used: without a runtime in it there is none.
//  3. The installed runtimes, channel by channel: the WebView2 Runtime
//     (stable), then Edge Beta, Dev and Canary, in the reverse order when the
//     channel search kind says "least stable first" (WEBVIEW2_CHANNEL_SEARCH_KIND,
//     or its older name WEBVIEW2_RELEASE_CHANNEL_PREFERENCE, or the policies
//     ChannelSearchKind / ReleaseChannelPreference, set to 1), and only the
//     channels in WEBVIEW2_RELEASE_CHANNELS or the policy ReleaseChannels
//     ("0,2": stable and Dev) when one is set. Each channel's EdgeUpdate
//     client key, first machine-wide, then per user; a registration counts
//     only when its version is at least minimum_runtime_version and its files
//     are there. The runtime's EmbeddedBrowserWebView.dll for this process's
//     architecture is loaded by absolute path and its own environment entry
//     point called.
// Neither: the runtime is missing, and the shell shows its error dialog.
//
// Each setting is read from its environment variable first; only without one
// from the policies under Software\Policies\Microsoft\Edge\WebView2\<name>,
// machine-wide (HKLM) before per user (HKCU), each under the value named
// after this program's file ("quiltmark.exe"), then under "*" (every
// WebView2 program). Quiltmark sets no application user model ID, so the
// loader's first choice of value name never applies.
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

// The release channels, most stable first.
enum class Channel { stable, beta, dev, canary };
inline constexpr std::array<Channel, 4> all_channels = {Channel::stable, Channel::beta,
                                                        Channel::dev, Channel::canary};

// An installed runtime, as its EdgeUpdate client key describes it.
struct InstalledRuntime {
    std::wstring version;   // "pv", e.g. "120.0.2210.91"
    std::wstring location;  // "location": the folder holding the version folders
    bool per_user = false;  // found under HKCU rather than HKLM
    Channel channel = Channel::stable;
};

// The registry value "pv" counts as an installed runtime only when it is
// present, non-empty and not "0.0.0.0" (what an uninstall leaves behind).
bool is_installed_version(const std::wstring& pv);

// The oldest runtime the shell can use. Every interface it needs (ICoreWebView2
// up to AddWebResourceRequestedFilter, the controller, the environment, the
// settings, and the event arguments and handlers of webview2_abi.h) is in the
// first stable release of WebView2, SDK 1.0.622.22, whose runtimes start at
// 86.0.622.38; the later interfaces (ICoreWebView2_4, _22) are asked for with
// QueryInterface and done without when missing. An older runtime is a
// pre-release one whose vtables are not that contract.
inline constexpr std::wstring_view minimum_runtime_version = L"86.0.622.38";

// "a.b.c.d", four decimal numbers of at most nine digits each; nothing for
// any other text.
using RuntimeVersion = std::array<std::uint32_t, 4>;
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// A version that parses and is at least minimum_runtime_version.
bool is_supported_version(std::wstring_view pv);

// What the environment variables and policies ask of discovery.
struct DiscoverySettings {
    std::optional<std::wstring> browser_executable_folder;
    bool least_stable_first = false;
    std::array<bool, 4> channels{true, true, true, true};  // by Channel
};

// The settings as the environment and the registry give them now.
DiscoverySettings read_discovery_settings();

// A ReleaseChannels value: comma-separated channel numbers, stable 0, Beta 1,
// Dev 2, Canary 3; an entry that is not one of them counts as stable, as the
// loader reads it.
std::array<bool, 4> parse_release_channels(std::wstring_view text);

// The channels to search, in order.
std::vector<Channel> channel_order(const DiscoverySettings& settings);

// The registrations of `channel` whose "pv" counts as installed, in the order
// they are tried: HKLM (the 32-bit registry view, where the machine-wide
// installer writes), then HKCU.
std::vector<InstalledRuntime> registered_runtimes(Channel channel = Channel::stable);

// The folder below EBWebView for the architecture this process runs as.
std::wstring_view runtime_architecture_folder();

// The runtime's DLL for this process's architecture below `runtime`.
std::wstring embedded_browser_dll_path(const InstalledRuntime& runtime);

// The same in a fixed-version runtime folder; a relative folder is taken
// from the executable's own folder. Nothing for a folder inside an Edge
// browser install ("\Edge\Application\"), which the loader refuses.
std::optional<std::wstring> fixed_version_dll_path(const std::wstring& folder);

// Absolute path of a file in the folder of this executable.
std::wstring path_beside_executable(const wchar_t* file_name);

// Creates the environment asynchronously; `handler` is called on this thread
// once the environment exists or has failed.
struct EnvironmentEntry {
    enum class Kind { loader, installed_runtime, fixed_version } kind;
    HMODULE module;
    // Starts the creation; S_OK when `handler` will be called.
    HRESULT(*start)
    (const EnvironmentEntry& entry, const wchar_t* user_data_folder,
     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
    FARPROC proc;
    // The runtime's version where discovery knows it (not through the loader).
    std::wstring version;
};

// The first way that is available now, or nothing when there is no runtime.
// Called again for every new environment: after an update the runtime found
// at start may be gone, and "Creating a new WebView2 Environment works since
// it uses the latest version" (CreateCoreWebView2Controller).
std::optional<EnvironmentEntry> find_environment_entry();

// Where the web view keeps its profile: the per-user local application data
// folder, under the application's identifier.
std::wstring user_data_folder(const wchar_t* identifier);

}  // namespace qm::wv2
