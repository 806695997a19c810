// make_window_control() on Linux: i3's or sway's IPC when the session's
// socket answers (i3ipc/connect_i3ipc.h); on a Wayland session, the window
// control that follows the session's compositors
// (wayland/session_window_control.h), with X11 as its fallback; elsewhere
// X11, which on a Wayland session reaches only XWayland's windows.
#include <memory>

#include "connect_i3ipc.h"
#include "platform.h"
#include "session_window_control.h"
#include "x11_window_control.h"

namespace qm {

std::unique_ptr<WindowControl> make_window_control() {
    if (auto tiling = i3ipc::connect_i3ipc()) return tiling;
    const auto x11 = [] { return std::make_unique<x11::X11WindowControl>(); };
    if (wayland::is_wayland_session()) {
        if (auto link = wayland::SessionLink::open()) {
            return std::make_unique<wayland::SessionWindowControl>(std::move(link), x11);
        }
    }
    return x11();
}

}  // namespace qm
