// The two scripts that the shells inject into every page of the main window
// before the page's own scripts: the bridge (defines window.__QUILTMARK__ with
// invoke(cmd, args) -> Promise) and the link opener (sends qualifying link
// clicks to the system's default handler instead of the web view).
//
// Both scripts are engine-neutral: the bridge picks its transport at run time
// (WebKit's script message handler with reply, or WebView2's chrome.webview
// messages). The message format they speak is in bridge.h.
#pragma once

#include <string_view>

namespace qm {

// Defines window.__QUILTMARK__; must run before the link opener script.
std::string_view bridge_script();

// The click rule: opens http/https/mailto/tel links natively when the click
// would open a new window (target "_blank", or Ctrl/Shift held).
std::string_view link_opener_script();

}  // namespace qm
