// The product's web view: Microsoft Edge WebView2 hosted in a shell window.
//
// webview2_factory() finds the runtime (runtime_discovery.h), shows the
// missing-runtime dialog when there is none, and otherwise creates the
// environment and the controller asynchronously (retrying the controller
// from a new environment, as Microsoft asks). Once the controller exists it
// closes what a shipped program must not offer (developer tools, popups,
// downloads, permission prompts), serves the asset store under the app's own
// origin and answers every request there, routes page messages to the
// bridge, injects the page scripts and loads the page once they are ready.
// When the runtime reports a failed process it reloads the page or makes the
// web view again from the runtime installed now, until the engine has ended
// too often (engine_restarts.h); a hung renderer is waited for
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

// What the web view takes from the system: the way into the runtime (found
// anew for every environment), the missing-runtime dialog, and the monotonic
// clock in milliseconds. The tests pass the stand-in runtime, a dialog that
// only records and the stand-in's clock.
struct RuntimeAccess {
    std::optional<EnvironmentEntry> (*find_entry)();
    void (*show_dialog)(HWND owner);
    std::int64_t (*now_ms)();
};
WebViewFactory webview2_factory_with(RuntimeAccess runtime);

}  // namespace qm::wv2
