// The few requests about one X window that the X11 window control makes
// itself rather than through libwnck, because libwnck answers them from its
// cache of X events, which is only as fresh as the last turn of the main loop:
// the window's own name, its frame extents and maximized state as the window
// manager holds them right now, and a move/resize request built on those.
//
// Every function here may meet a window that has vanished; call them inside
// GDK's X error trap. A vanished window reads as no name, no extents, not
// maximized.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <string>

#include "snap_layout.h"

namespace qm::x11 {

using XWindowId = unsigned long;  // Xlib's Window

// _NET_WM_NAME, else WM_NAME, as UTF-8; at most `max_bytes` of it.
std::string own_name(GdkDisplay* display, XWindowId window, long max_bytes);

struct FrameExtents {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// _NET_FRAME_EXTENTS; all zero for a window without a frame.
FrameExtents frame_extents(GdkDisplay* display, XWindowId window);

bool is_maximized(GdkDisplay* display, XWindowId window);

// Waits, for at most `limit_ms`, until the window manager has taken the
// maximized state off the window and given it its unmaximized frame, whose
// extents differ from `maximized`. openbox clears the state first and
// changes the frame a moment later, so the state alone is not enough; with a
// window manager that keeps the same frame the wait runs to its limit.
void wait_until_unmaximized(GdkDisplay* display, XWindowId window, const FrameExtents& maximized,
                            int limit_ms);

// Asks the window manager (_NET_MOVERESIZE_WINDOW, as a pager) to put the
// window's outer rectangle, frame included, at `frame`.
void request_frame_rect(GdkDisplay* display, XWindowId window, const SnapRect& frame);

}  // namespace qm::x11
