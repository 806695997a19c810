// The product's web view: Microsoft Edge WebView2 hosted in a shell window.
//
// web_view_factory() creates the environment as Microsoft's loader does
// (webview2_runtime_discovery.h), shows the missing-runtime dialog when there is no
// runtime, and otherwise creates the controller asynchronously (retrying the
// controller from a new environment, as Microsoft asks). Once the controller
// exists it closes what a shipped program must not offer (developer tools,
// the browser's keys and status bar, popups, downloads, permission prompts),
// serves the asset store under the app's own origin and answers every
// request there, routes page messages to the bridge, injects the page
// scripts and loads the page once they are ready, once more if that load
// fails. When the runtime reports a failed process it reloads the page or
// makes the web view again from the runtime installed now, until the engine
// has ended too often (engine_restarts.h); a hung renderer is waited for
// (webview2_hang_watch.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web_engine.h"
#include "webview2_runtime_discovery.h"
#include "webview2_shell.h"

namespace qm::shell::webview2 {

WebViewFactory web_view_factory();

// What the web view takes from the system: the environment's creation (the
// runtime found anew every time), the missing-runtime dialog, and the engine
// clock (engine_clock_ms). The tests pass the stand-in runtime, a dialog that
// only records and the stand-in's clock.
struct RuntimeAccess {
    HRESULT (*create_environment)(PCWSTR user_data_folder, EnvironmentCompletedHandler* handler);
    void (*show_dialog)(HWND owner);
    EngineClock now_ms;
};
WebViewFactory web_view_factory_with(RuntimeAccess runtime);

}  // namespace qm::shell::webview2
