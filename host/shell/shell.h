// The window shell as start-up sees it, shared by both platforms: an
// application builder on which start-up registers the link opener, the
// command handler and the setup hook, then runs the event loop with the
// application context. Each platform implements run_shell() (gtk/ for GTK 3 +
// WebKitGTK, webview2/ for Win32 + WebView2) and default_link_opener();
// everything else (bridge protocol, routing, the app's requests, the injected
// scripts) is in host/webhost.
//
// Start reading at Builder, then startup.h for the order start-up uses it in.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge.h"
#include "command_call.h"
#include "url_scope.h"

namespace qm {

struct AppContext;  // app_config.h

namespace shell {

// An error the shell reports (set_title, or a run that could not start).
// `user_told`: the shell has already shown the user a dialog of its own about
// it (the missing WebView2 runtime), so start-up adds none.
struct ShellError {
    std::string description;
    bool user_told = false;
};

// A window the shell created from the configuration.
class Window {
  public:
    virtual ~Window() = default;
    virtual std::string_view label() const = 0;
    // Whether the window carries its own web view (the page lives there).
    virtual bool has_web_view() const = 0;
    virtual std::optional<ShellError> set_title(std::string_view title) = 0;
};

// What the setup hook can reach: the windows, by label.
class Application {
  public:
    virtual ~Application() = default;
    // The window with this label, or nullptr.
    virtual Window* window(std::string_view label) = 0;
};

// Called once on the event-loop thread after the configured windows exist.
// A failure is reported by throwing (start-up's FatalError); the shell stops
// its loop and rethrows the exception from run() on the main thread, so the
// exception never crosses the toolkit's C frames.
using SetupHook = std::function<void(Application&)>;

// The link opener: the page script (bridge_scripts.h) sends qualifying link
// clicks to the native command open_url_command (bridge.h); the shell checks
// the URL against the capability's link-opener scope again, natively, and
// only then hands it to `open`.
struct LinkOpener {
    // Opens the URL with the desktop's default handler; true when accepted.
    // Replaceable so that tests can record instead of launching anything.
    std::function<bool(std::string_view url)> open;
};

// The default link opener of this platform: the system's default handler
// (GIO on Linux, ShellExecuteW on Windows), never a shell command line.
LinkOpener default_link_opener();

// Everything registered on the builder, as the platform shell receives it.
struct ShellPlan {
    std::optional<LinkOpener> link_opener;
    CommandHandlerFn handler;
    SetupHook setup;
};

// Platform entry: creates the event loop and the configured windows, calls
// the setup hook, serves the context's assets and routes page calls. Returns
// nothing after the last window has closed, or the error that kept the loop
// from starting. Rethrows an exception thrown by the setup hook.
std::optional<ShellError> run_shell(ShellPlan plan, AppContext context);

class Builder {
  public:
    Builder() = default;  // default settings: nothing registered yet

    Builder& link_opener(LinkOpener opener) {
        plan_.link_opener = std::move(opener);
        return *this;
    }
    Builder& command_handler(CommandHandlerFn handler) {
        plan_.handler = std::move(handler);
        return *this;
    }
    Builder& setup(SetupHook hook) {
        plan_.setup = std::move(hook);
        return *this;
    }

    // Runs the shell on the calling (main) thread; see run_shell().
    std::optional<ShellError> run(AppContext context);

    // The router's view of the plan, for a shell's page-call path: links are
    // checked against the capability's link-opener scope with the platform's
    // URL parser (`parse`), the same way on every platform.
    static BridgeEndpoints endpoints_for(const ShellPlan& plan, std::string app_origin,
                                         const AppContext& context, UriSchemeParser parse);

  private:
    ShellPlan plan_;
};

}  // namespace shell
}  // namespace qm
