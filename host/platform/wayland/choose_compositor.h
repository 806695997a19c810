// Which compositor backend a Wayland session gets: the one whose bus name
// is owned (KWin's own, or our GNOME Shell extension's). Null means none of
// them answers here, and the caller falls back to X11 (XWayland).
#pragma once

#include <memory>

#include "compositor_window_control.h"

namespace qm::wayland {

// True when the session is a Wayland one (WAYLAND_DISPLAY or
// XDG_SESSION_TYPE=wayland), even if this program itself runs through
// XWayland.
bool is_wayland_session();

std::unique_ptr<Compositor> connect_compositor();

}  // namespace qm::wayland
