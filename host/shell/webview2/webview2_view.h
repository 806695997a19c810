// The product's web view: Microsoft Edge WebView2 hosted in a shell window.
//
// webview2_factory() creates the environment as Microsoft's loader does
// (runtime_discovery.h), shows the missing-runtime dialog when there is no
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
// (renderer_hang.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime_discovery.h"
#include "win32_shell.h"

namespace qm::wv2 {

WebViewFactory webview2_factory();

// What the web view takes from the system: the environment's creation (the
// runtime found anew every time), the missing-runtime dialog, and the
// monotonic clock in milliseconds. The tests pass the stand-in runtime, a
// dialog that only records and the stand-in's clock.
struct RuntimeAccess {
    HRESULT (*create_environment)(PCWSTR user_data_folder, EnvironmentCompletedHandler* handler);
    void (*show_dialog)(HWND owner);
    std::int64_t (*now_ms)();
};
WebViewFactory webview2_factory_with(RuntimeAccess runtime);

}  // namespace qm::wv2
