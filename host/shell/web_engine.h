// What both shells do alike about the web engine under their page
// (WebKitGTK's web process, WebView2's browser and renderers): developer
// tools only where a developer builds the program, the one clock the
// engine's ends and hangs are timed by, and the restart rule as a shell
// applies it at each end. The rules themselves are engine_restarts.h's;
// each shell's watch over a hang (gtk/gtk_hang_watch.h,
// webview2/webview2_hang_watch.h) takes the page back after the one
// engine_hang_reload_ms.
//
// Start at EngineEnds::ended().
#pragma once

#include <cstdint>
#include <optional>

#include "app_config.h"
#include "engine_restarts.h"
#include "shell.h"

namespace qm::shell {

#ifdef NDEBUG
inline constexpr bool debug_build = false;
#else
inline constexpr bool debug_build = true;
#endif

// Whether a window's web view offers the developer tools: as its definition
// says, and when it says nothing only where a developer builds the program.
inline bool developer_tools(const WindowConfig& window) {
    return window.devtools.value_or(debug_build);
}

// Monotonic milliseconds (the steady clock), as the engine's rules take them.
std::int64_t engine_clock_ms();
using EngineClock = std::int64_t (*)();

// The restart rule (EngineRestarts) on the engine clock, or on the one given
// (the Windows tests' stand-in runtime has its own).
class EngineEnds {
  public:
    explicit EngineEnds(EngineClock clock = engine_clock_ms) : clock_(clock) {}

    // The engine ended by itself (a hung one that the shell ended is no end):
    // nothing when its page may be loaded again, else the error the run ends
    // with; once it has given up, always that error.
    std::optional<ShellError> ended();

  private:
    EngineClock clock_;
    EngineRestarts restarts_;
};

}  // namespace qm::shell
