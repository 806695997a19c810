// The one seam between the command handler and the desktop: read the
// foreground window's title, snap the foreground window. Each backend under
// host/platform (win32: user32; x11: EWMH; wayland: KWin and GNOME Shell,
// behind a window control that follows the session from one to the other;
// i3ipc: sway and i3) implements it, the snap by running snap_steps.h over
// its OS calls; backend_choice.cpp picks one on Linux. Tests use a fake
// (tests/support).
//
// A window control reports what the desktop said and does what the action
// asks; the page's words (window_title.h) and the action's name
// (snap_action.h) are the engine's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "snap_action.h"
#include "window_title.h"

namespace qm {

// How long a command may keep the main loop waiting on the desktop, on every
// backend, whatever the desktop does (answers slowly, hangs, is stopped): a
// title read, made at each poll of the page, at most poll_wait, so that the
// panel stays responsive; a snap, which a click asks for, at most snap_wait.
inline constexpr std::chrono::milliseconds poll_wait{40};
inline constexpr std::chrono::milliseconds snap_wait{1000};

class WindowControl {
  public:
    virtual ~WindowControl() = default;

    // The foreground window's title as the desktop holds it, or nullopt when
    // there is no foreground window. Never fails.
    virtual std::optional<WindowTitle> foreground_window_title() = 0;

    // Snaps the foreground window (see snap_layout). Never fails: a missing
    // window or a refused placement is absorbed.
    virtual void snap_foreground_window(SnapAction action, std::int32_t gap) = 0;
};

}  // namespace qm
