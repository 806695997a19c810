// The Windows window shell: a Win32 message loop, one top-level window per
// window definition, each with a web view made by a factory. The product
// passes the WebView2 factory (webview2_view.h); the seam test build passes
// one without a web engine, so that everything else here runs under Wine.
//
// Start at run_win32_shell(): DPI step, windows, setup hook, message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app_config.h"
#include "bridge.h"
#include "shell.h"

namespace qm::wv2 {

// The app's own origin: an http origin (the definition sets useHttpsScheme
// false) on a name under .localhost, which never leaves the machine.
inline constexpr std::string_view app_origin = "http://quiltmark.localhost";

// What a window's web view needs: the page to load, what to serve, what to
// inject, and where page calls go.
struct PageSetup {
    const AppContext* context = nullptr;
    const WindowConfig* window = nullptr;
    BridgeEndpoints endpoints;
    // The scripts to inject, in order (injected_scripts.h); texts of *context.
    std::vector<const std::string*> scripts;
};

// One window's web view, as the window sees it.
class WebView {
  public:
    virtual ~WebView() = default;
    // Fills the window's client area (physical pixels).
    virtual void set_bounds(const RECT& client) = 0;
    // The window was activated: give the page the keyboard focus.
    virtual void focus() = 0;
    // The window moved: the web view repositions its popups.
    virtual void parent_moved() = 0;
    // The window was minimized (false) or shown again (true): a hidden web
    // view stops painting and throttles its timers.
    virtual void set_visible(bool visible) = 0;
};

// Work that must not run inside a call from the web engine (a modal dialog,
// ShellExecuteW, closing the engine's own controller): post_to_loop() queues
// it for `window`'s message loop, where it runs once the current callback has
// returned. With a null window it is the thread's loop. Returns false (and
// drops the task) when the message could not be posted.
//
// The tasks stay in this thread's own queue; the message that wakes the loop
// carries nothing, so another program posting it can at most make queued
// tasks run a little early.
inline constexpr UINT loop_task_message = WM_APP + 0x51;
bool post_to_loop(HWND window, std::function<void()> task);
// Runs the tasks queued for `window`, in the order they were queued.
void run_loop_tasks(HWND window);
// Frees the tasks queued for `window` unrun: what they act on goes with it.
void drop_loop_tasks(HWND window);
// For a message loop of any kind: true when `message` woke the thread's
// own tasks (which have now run).
bool run_if_loop_task(const MSG& message);

// Reports a failure that happens after the web view has started (its
// creation is asynchronous); the shell then ends its loop with that error.
using FailFn = std::function<void(shell::ShellError)>;

// Creates the web view of one window, or says why it cannot.
using WebViewFactory = std::function<std::variant<std::unique_ptr<WebView>, shell::ShellError>(
    HWND window, const PageSetup& page, FailFn fail)>;

// Where a page's calls go: the plan's handler and link opener, the app's
// origin, and the capability's link-opener scope, checked natively before a
// URL is handed to the system.
BridgeEndpoints page_endpoints(const shell::ShellPlan& plan, const AppContext& context);

std::optional<shell::ShellError> run_win32_shell(shell::ShellPlan plan, AppContext context,
                                                 const WebViewFactory& make_web_view);

// The system's message for a Win32 error code, without trailing line breaks;
// for 0 (a call that failed without saying why), a text that says so.
std::string win32_error_text(DWORD code);

}  // namespace qm::wv2
