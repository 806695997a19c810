// make_window_control() on Linux: i3's or sway's IPC when the session's
// socket answers (i3ipc/connect_i3ipc.h); on a Wayland session, the
// compositor's own interface when it offers one we know
// (wayland/choose_compositor.h); else X11, which on a Wayland session reaches
// only XWayland's windows.
#include <memory>

#include "choose_compositor.h"
#include "connect_i3ipc.h"
#include "platform.h"
#include "x11_window_control.h"

namespace qm {

std::unique_ptr<WindowControl> make_window_control() {
    if (auto tiling = i3ipc::connect_i3ipc()) return tiling;
    if (wayland::is_wayland_session()) {
        if (auto compositor = wayland::connect_compositor()) {
            return std::make_unique<wayland::CompositorWindowControl>(std::move(compositor));
        }
    }
    return std::make_unique<x11::X11WindowControl>();
}

}  // namespace qm
