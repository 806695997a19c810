// What the X11 window control asks of the X server and the window manager
// (EWMH), always as they are at the moment of asking: the active window, its
// own name, its frame, whether it is maximized; and the requests to maximize,
// unmaximize and place it.
//
// These are plain reads and client messages on GDK's own X connection, not
// libwnck: libwnck answers from a cache that only the main loop updates, and
// a command runs inside a turn of that loop, so it would act on the window
// that was active at the previous turn, with the frame it had then.
//
// Every function here may meet a window that has vanished; call them inside
// GDK's X error trap. A vanished window reads as no name, no frame, not
// maximized, and requests about it are ignored by the window manager.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "nearest_monitor.h"
#include "snap_layout.h"

namespace qm::x11 {

using XWindowId = unsigned long;  // Xlib's Window

// _NET_ACTIVE_WINDOW of the default screen; 0 when no window is active.
XWindowId active_window(GdkDisplay* display);

struct ActiveName {
    XWindowId window = 0;  // 0 when no window is active
    std::string name;      // _NET_WM_NAME, else WM_NAME, as UTF-8; at most max_bytes
};

// The active window and its own name, as one read. The name of `likely` (the
// active window of the previous read) is asked for together with the active
// window, so while the active window stays the same the read waits for the
// server once; after a change (or with no _NET_WM_NAME) it waits once more.
ActiveName active_name(GdkDisplay* display, XWindowId likely, long max_bytes);

struct FrameExtents {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// _NET_FRAME_EXTENTS; all zero for a window without a frame.
FrameExtents frame_extents(GdkDisplay* display, XWindowId window);

// The window's outer rectangle, frame included, on the root window, given
// the frame's extents.
std::optional<Box> frame_rect(GdkDisplay* display, XWindowId window, const FrameExtents& e);

// Both _NET_WM_STATE_MAXIMIZED_* flags; either one counts as maximized.
bool is_maximized(GdkDisplay* display, XWindowId window);

// Asks the window manager to maximize the window (both ways) or to take the
// maximized state off it.
void request_maximized(GdkDisplay* display, XWindowId window, bool maximized);

// Waits, for at most `limit_ms`, until the window manager has taken the
// maximized state off the window and given it its unmaximized frame, whose
// extents differ from `maximized`. openbox clears the state first and
// changes the frame a moment later, so the state alone is not enough; with a
// window manager that keeps the same frame the wait runs to its limit.
void wait_until_unmaximized(GdkDisplay* display, XWindowId window, const FrameExtents& maximized,
                            int limit_ms);

// Asks the window manager (_NET_MOVERESIZE_WINDOW, as a pager) to put the
// window's outer rectangle, frame included, at `frame`; `e` are the frame's
// extents as the window manager has them now.
void request_frame_rect(GdkDisplay* display, XWindowId window, const SnapRect& frame,
                        const FrameExtents& e);

}  // namespace qm::x11
