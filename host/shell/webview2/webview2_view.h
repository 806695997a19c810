// The product's web view: Microsoft Edge WebView2 hosted in a shell window.
//
// webview2_factory() finds the runtime (runtime_discovery.h), shows the
// missing-runtime dialog when there is none, and otherwise creates the
// environment and the controller asynchronously. Once the controller exists
// it injects the page scripts, serves the asset store under the app's own
// origin, routes page messages to the bridge and loads the page. When the
// runtime reports a failed process it reloads the page or makes the web view
// again, until the engine has ended too often (engine_restarts.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime_discovery.h"
#include "win32_shell.h"

namespace qm::wv2 {

WebViewFactory webview2_factory();

// The same over another way into the runtime and another missing-runtime
// dialog: the tests' stand-in runtime, and a dialog that only records.
using FindEnvironmentEntry = std::optional<EnvironmentEntry> (*)();
using ShowDialogFn = void (*)(HWND owner);
WebViewFactory webview2_factory_with(FindEnvironmentEntry find_entry, ShowDialogFn show_dialog);

}  // namespace qm::wv2
