// make_window_control() on Linux: the whole choice of backend, in one place.
// In order of preference:
//
//  1. A tiling desktop (i3, sway): the first IPC socket that answers, of the
//     places in tiling_sockets (i3ipc/).
//  2. On a Wayland session, the compositors of the table `compositors`,
//     followed on the session bus while Quiltmark runs: each command goes to
//     the first one there, else to X11 (wayland/).
//  3. X11 (x11/), which on a Wayland session reaches XWayland's windows only.
//
// A new desktop is a folder beside these and one row here (a compositor on
// the session bus) or one line in make_window_control().
#include <array>
#include <memory>

#include "connect_i3ipc.h"
#include "gnome_compositor.h"
#include "kwin_compositor.h"
#include "platform.h"
#include "session_window_control.h"
#include "x11_window_control.h"

namespace qm {
namespace {

// SWAYSOCK: sway sets it for what it starts; I3SOCK: i3 and sway both; the X
// root window's I3_SOCKET_PATH: i3 publishes it for programs it did not
// start.
constexpr std::array<i3ipc::SocketPlace, 3> tiling_sockets{{
    {i3ipc::SocketPlace::environment, "SWAYSOCK"},
    {i3ipc::SocketPlace::environment, "I3SOCK"},
    {i3ipc::SocketPlace::x_root_property, "I3_SOCKET_PATH"},
}};

// Our GNOME Shell extension first: it counts only inside GNOME Shell (its
// name's owner must be GNOME Shell's own connection), so where it is there
// the session is GNOME's, whoever else holds org.kde.KWin. It answers only
// the holder of Quiltmark's own bus name.
const std::array<wayland::CompositorRow, 2> compositors{{
    {wayland::gnome_extension_name, wayland::gnome_shell_bus_name, true,
     [](wayland::SessionLink& link,
        const std::string& owner) -> std::unique_ptr<wayland::Compositor> {
         return std::make_unique<wayland::GnomeCompositor>(link, owner);
     }},
    {wayland::kwin_bus_name, nullptr, false,
     [](wayland::SessionLink& link,
        const std::string& owner) -> std::unique_ptr<wayland::Compositor> {
         return std::make_unique<wayland::KwinCompositor>(link, owner);
     }},
}};

}  // namespace

std::unique_ptr<WindowControl> make_window_control() {
    if (auto tiling = i3ipc::connect_i3ipc(tiling_sockets)) return tiling;
    const auto x11 = [] { return std::make_unique<x11::X11WindowControl>(); };
    if (wayland::is_wayland_session()) {
        if (auto link = wayland::SessionLink::open()) {
            return std::make_unique<wayland::SessionWindowControl>(std::move(link), compositors,
                                                                   x11);
        }
    }
    return x11();
}

}  // namespace qm
