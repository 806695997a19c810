// What the X11 window control asks of the X server and the window manager
// (EWMH), always as they are at the moment of asking: the active window, its
// own name, its frame and size hints, its state (maximized, fullscreen), the
// monitors and what the desktop publishes about their work areas; and the
// requests to change the state and to place the window.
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
#include <gdk/gdkx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rect.h"
#include "snap_layout.h"
#include "work_area.h"

namespace qm::x11 {

using XWindowId = unsigned long;  // Xlib's Window

// Errors caused by requests made while this is alive are ignored, also those
// that the server reports after it is gone (GDK matches them by serial).
class ErrorTrap {
  public:
    explicit ErrorTrap(GdkDisplay* display) : display_(display) {
        gdk_x11_display_error_trap_push(display_);
    }
    ~ErrorTrap() { gdk_x11_display_error_trap_pop_ignored(display_); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

  private:
    GdkDisplay* display_;
};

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
// A new active window (0 included) is passed to `on_new_window` before its
// name is asked for.
ActiveName active_name(GdkDisplay* display, XWindowId likely, long max_bytes,
                       const std::function<void(XWindowId)>& on_new_window = nullptr);

// How far a window's visible frame reaches beyond its client window on each
// side (negative: it stops inside it).
struct FrameExtents {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// The two frames a window can have: the window manager's decorations
// (_NET_FRAME_EXTENTS, outside the client window) and the invisible shadow a
// client draws around its own decorations (_GTK_FRAME_EXTENTS, inside it;
// GTK 3 and 4 on a compositing window manager). The visible frame is the
// first less the second. Values a client publishes are kept to 0 ... 4096.
struct Frames {
    FrameExtents decorations;
    FrameExtents shadow;
    FrameExtents visible() const;
    friend bool operator==(const Frames&, const Frames&) = default;
};

Frames window_frames(GdkDisplay* display, XWindowId window);

// Whether the window draws a shadow of its own where a compositor shows one:
// it publishes _GTK_FRAME_EXTENTS (also all zero, while maximized), and a
// compositing manager runs (_NET_WM_CM_S<screen> has an owner).
bool draws_shadow(GdkDisplay* display, XWindowId window);

// The window's visible rectangle on the root window: its client window's
// geometry widened by `visible` extents. nullopt for a vanished window.
std::optional<Rect> visible_rect(GdkDisplay* display, XWindowId window,
                                 const FrameExtents& visible);

struct WmState {
    bool maximized = false;  // either _NET_WM_STATE_MAXIMIZED_HORZ or _VERT
    bool fullscreen = false;
};
WmState wm_state(GdkDisplay* display, XWindowId window);

// Asks the window manager to add or remove one or two _NET_WM_STATE atoms
// (by name; `second` may be null).
void request_state(GdkDisplay* display, XWindowId window, bool add, const char* first,
                   const char* second);

// WM_NORMAL_HINTS as the window manager applies them to the client size.
// Absent limits read as 0 (min), 0 (max: none), 1 (increments), 0 (base).
struct SizeHints {
    std::int32_t min_width = 0;
    std::int32_t min_height = 0;
    std::int32_t max_width = 0;
    std::int32_t max_height = 0;
    std::int32_t width_inc = 1;
    std::int32_t height_inc = 1;
    std::int32_t base_width = 0;
    std::int32_t base_height = 0;
};
SizeHints size_hints(GdkDisplay* display, XWindowId window);

// The monitors in device pixels, as RandR lists them; the whole screen when
// RandR has none to tell.
std::vector<Rect> monitors(GdkDisplay* display);

// Everything the desktop publishes about work areas (work_area.h), read with
// its requests sent together: one wait for the root window's properties, one
// for the struts of every client.
WorkAreaSources work_area_sources(GdkDisplay* display);

// What a placement asks of the window manager: the corner of its
// decorations (north-west gravity: wherever the client once asked its border
// to be) and the client window's size.
struct MoveResize {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t client_width = 0;
    std::int32_t client_height = 0;
};

// The request that puts the visible frame at `target`, given the window's
// frames as the window manager has them now: a shadow lies inside the client
// window, so the decorations' corner sits the shadow's width up and left of
// the visible one, and the client size is the target less the visible
// frame's edges.
MoveResize move_resize_for(const Rect& target, const Frames& frames);

// Sends it (_NET_MOVERESIZE_WINDOW, as a pager, so without focus-stealing
// checks).
void request_move_resize(GdkDisplay* display, XWindowId window, const MoveResize& request);

}  // namespace qm::x11
