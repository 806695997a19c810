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

#include "frame_placement.h"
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

// The client window on the root window (inside its X border), and that
// border's width; nullopt for a vanished window.
struct ClientGeometry {
    Rect client;
    std::int32_t border = 0;
};
std::optional<ClientGeometry> client_geometry(GdkDisplay* display, XWindowId window);

// What the window's properties and its frame window say about its frames
// (frame_placement.h judges them). `geometry` is the window's own, just read.
FrameReadings frame_readings(GdkDisplay* display, XWindowId window, const ClientGeometry& geometry);

// Whether the window draws a shadow of its own where a compositor shows one:
// it publishes _GTK_FRAME_EXTENTS (also all zero, while maximized), and a
// compositing manager runs (_NET_WM_CM_S<screen> has an owner).
bool draws_shadow(GdkDisplay* display, XWindowId window);

// Tells the window manager the window's shadow again, unchanged: a
// zero-length append to _GTK_FRAME_EXTENTS, which leaves its value alone and
// makes the server report it as changed. marco reads GTK 4's shadow only from
// such a report, not when it takes the window on, and until then keeps the
// whole window, shadow included, inside the work area.
void announce_shadow_again(GdkDisplay* display, XWindowId window);

// The window's visible rectangle on the root window: its client window's
// geometry widened by `visible` extents. nullopt for a vanished window.
std::optional<Rect> visible_rect(GdkDisplay* display, XWindowId window, const Edges& visible);

struct WmState {
    bool maximized = false;  // either _NET_WM_STATE_MAXIMIZED_HORZ or _VERT
    bool fullscreen = false;
};
WmState wm_state(GdkDisplay* display, XWindowId window);

// Asks the window manager to add or remove one or two _NET_WM_STATE atoms
// (by name; `second` may be null).
void request_state(GdkDisplay* display, XWindowId window, bool add, const char* first,
                   const char* second);

// WM_NORMAL_HINTS and the window's gravity (frame_placement.h), each size kept
// to what an X window can be (0 ... 32767); frame_placement.h judges them.
SizeHints size_hints(GdkDisplay* display, XWindowId window);

// The monitors in device pixels, as RandR lists them; the whole screen when
// RandR has none to tell.
std::vector<Rect> monitors(GdkDisplay* display);

// Everything the desktop publishes about work areas (work_area.h), read with
// its requests sent together: one wait for the root window's properties and
// children, one for the struts of every client and every child of the root.
WorkAreaSources work_area_sources(GdkDisplay* display);

// Whether the window manager lists `atom` in _NET_SUPPORTED.
bool advertises(GdkDisplay* display, const char* atom);

// Sends a placement (frame_placement.h): _NET_MOVERESIZE_WINDOW as a pager, so
// without focus-stealing checks, with north-west gravity; or a plain
// ConfigureRequest on the client window, which a window manager takes as the
// client's own request and a server without one applies as it is.
void request_move_resize(GdkDisplay* display, XWindowId window, const MoveResize& request);
void request_configure(GdkDisplay* display, XWindowId window, const Rect& request);

}  // namespace qm::x11
