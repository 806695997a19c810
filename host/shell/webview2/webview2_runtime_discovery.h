// Creating the WebView2 environment as Microsoft's loader does it
// (CreateCoreWebView2EnvironmentWithOptions in WebView2Loader.dll, SDK
// 1.0.3415, whose behaviour under Wine with a logging stand-in runtime is the
// table in tests/shell/webview2/runtime_discovery_test.cpp), so that a machine
// pinned to a runtime by its administrator or its developer gets that
// runtime, whether or not the loader ships beside Quiltmark (the installer
// does not ship it).
//
// create_environment():
//  1. WebView2Loader.dll beside quiltmark.exe: Microsoft's loader, which
//     does all of what follows itself.
//  2. Otherwise create_environment_builtin(), which reads the overrides
//     (webview2_runtime_overrides.h) once and then tries to start the runtime, and
//     once more when that fails:
//     - a fixed-version folder, when one is named: its
//       EBWebView\x64\EmbeddedBrowserWebView.dll, a relative folder taken
//       from the program's own folder; no other runtime is looked for;
//     - else the installed runtimes, channel by channel (most stable first,
//       or least stable first; only the channels asked for), each
//       machine-wide (the 32-bit registry view) before per user: the folder
//       named by EdgeUpdate's ClientState\{channel} value "EBWebView", whose
//       last part is the runtime's version. With WEBVIEW2_USE_EDGE_VIEW=1,
//       Edge's own browser (Clients\{Edge}, "location" and "pv") stands in
//       for the WebView2 Runtime.
//     The first DLL that is there and opens is the runtime: it is loaded and
//     its entry point called; if that fails, nothing else is tried.
//     A failure of the runtime's start (returned, or reported to the
//     handler) is followed by one more attempt, from the discovery on.
// No runtime: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), returned.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webview2_abi.h"

namespace qm::shell::webview2 {

using EnvironmentCompletedHandler = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// Starts creating the environment; `handler` is called once on this thread
// when it returns S_OK, never when it returns a failure. A null
// `user_data_folder` leaves the choice to the runtime.
HRESULT create_environment(PCWSTR user_data_folder, EnvironmentCompletedHandler* handler);

// The same without looking for Microsoft's loader.
HRESULT create_environment_builtin(PCWSTR user_data_folder, EnvironmentCompletedHandler* handler);

// The oldest installed runtime the loader uses.
inline constexpr std::array<unsigned long, 4> minimum_runtime_version = {86, 0, 616, 0};

// A version text read as the loader reads it: up to four numbers separated
// by dots, each as the C library reads an unsigned number (leading blanks, a
// sign, digits, saturating), the first character that is neither ending the
// version; missing parts are 0.
std::array<unsigned long, 4> read_runtime_version(std::wstring_view text);
bool is_usable_version(std::wstring_view text);

// Absolute path of a file in the folder of this executable ("" when the
// executable's path is unknown).
std::wstring path_beside_executable(const wchar_t* file_name);

// Where the web view keeps its profile unless the machine says otherwise:
// the per-user local application data folder, under the application's
// identifier.
std::wstring user_data_folder(const wchar_t* identifier);

}  // namespace qm::shell::webview2
