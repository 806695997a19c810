// Where a snap puts a window's visible frame on X11, and what it asks the
// window manager for to get it there: the arithmetic of ICCCM and EWMH
// frames (_NET_FRAME_EXTENTS, _GTK_FRAME_EXTENTS, WM_NORMAL_HINTS, window
// gravity) over what the X server says about the window. It is kept apart
// from the X calls (the X11 backend's x_window.cpp reads the window,
// x11_window_control.cpp sends the requests and checks where the window
// landed) so that it is tested without a display
// (tests/engine/frame_placement_test.cpp).
//
// Everything read here comes from other programs, and any client can write
// any of it on any window: frame extents, size hints and the work area can
// hold any value. What no real window could have is not used, and the
// placement falls back to the plain rule (the frame on the region, as if the
// window had said nothing): an extent beyond a quarter of its monitor, a
// shadow that leaves no window inside it, a minimum size larger than the
// monitor, a size increment beyond a quarter of it.
//
// Start with plan_placement().
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rect.h"
#include "snap_layout.h"

namespace qm::x11 {

// The two frames a window can have: the window manager's decorations
// (outside the client window) and the invisible shadow a client draws around
// its own decorations (inside it; GTK 3 and 4, Chromium). The visible frame
// is the first less the second. Each is the thickness on each side (Edges):
// how far the frame reaches beyond its client window (negative: it stops
// inside it).
struct Frames {
    Edges decorations;
    Edges shadow;
    Edges visible() const;
    friend bool operator==(const Frames&, const Frames&) = default;
};

// Four CARDINALs of a frame-extents property in the property's order (left,
// right, top, bottom, unlike Edges), as the X server holds them; judged and
// put into Edges by one function of frame_placement.cpp.
using Cardinals4 = std::array<std::uint32_t, 4>;

// What the X server says about a window's frames, unjudged.
struct FrameReadings {
    // _NET_FRAME_EXTENTS, which most window managers publish.
    std::optional<Cardinals4> net_frame_extents;
    // The frame window's outer edges (its border included) around the
    // client window: the decorations of a window manager that publishes
    // none (pekwm reparents, cwm and the tiling ones draw an X border on the
    // client itself).
    Edges frame_window;
    // _GTK_FRAME_EXTENTS: the shadow a client draws inside its window.
    std::optional<Cardinals4> gtk_frame_extents;
    // A compositing manager runs (_NET_WM_CM_S<screen> has an owner). Only
    // then is a shadow see-through; without one the client paints those
    // pixels opaque (Chromium does), and they are part of its frame.
    bool compositing = false;
};

// The frames a placement counts with: the published decorations, else those
// of the frame window; the shadow only where a compositor shows it through.
// `client` is the client window's size, `monitor` the monitor it is placed on.
Frames judge_frames(const FrameReadings& readings, const Rect& client, const Rect& monitor);

// WM_NORMAL_HINTS as the window manager applies them to the client size, and
// the window's gravity. Absent limits read as 0 (min), 0 (max: none), 1
// (increments), 0 (base); an absent gravity as north-west (1).
struct SizeHints {
    std::int32_t min_width = 0;
    std::int32_t min_height = 0;
    std::int32_t max_width = 0;
    std::int32_t max_height = 0;
    std::int32_t width_inc = 1;
    std::int32_t height_inc = 1;
    std::int32_t base_width = 0;
    std::int32_t base_height = 0;
    std::int32_t gravity = 1;  // X's NorthWestGravity ... StaticGravity (1 ... 10)
    friend bool operator==(const SizeHints&, const SizeHints&) = default;
};

// The hints a placement counts with on `monitor`, for a window whose visible
// frame adds `visible` to its client size: each one no window could have
// there is dropped.
SizeHints judge_hints(const SizeHints& raw, const Edges& visible, const Rect& monitor);

// _NET_MOVERESIZE_WINDOW with north-west gravity: the corner of the
// decorations, and the client window's size.
struct MoveResize {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t client_width = 0;
    std::int32_t client_height = 0;
    friend bool operator==(const MoveResize&, const MoveResize&) = default;
};

// One placement: where the visible frame will be, and the two ways of asking
// for it.
struct Placement {
    Rect expected;    // the visible frame once placed
    MoveResize ewmh;  // for _NET_MOVERESIZE_WINDOW
    Rect configure;   // for a ConfigureRequest on the client window (ICCCM)
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The placement that puts the visible frame on `target`, for a window with
// judged `frames` and `hints` and an X border of `border` on its client
// window, in `area`:
//  - the client size is what the hints allow, rounded down to whole size
//    increments here, so that the frame is never larger than the region
//    whether or not the window manager rounds;
//  - a window that cannot shrink to the region keeps its size at the
//    region's top-left, moved back into the work area where it would reach
//    past it;
//  - the ConfigureRequest is where ICCCM's window gravity puts the frame for
//    that request (north-west: the frame's corner; static: the client's).
Placement plan_placement(const Rect& target, const Frames& frames, const SizeHints& hints,
                         std::int32_t border, const WorkArea& area);

// The same placement asked with both requests moved by (dx, dy): for a window
// manager that honoured the size and put the frame that far off (some take a
// ConfigureRequest's position as the client's whatever its gravity).
Placement shifted(const Placement& placement, std::int32_t dx, std::int32_t dy);

// Whether the visible frame has the size the placement wanted: that, or up
// to one size increment less (a window manager that rounds from another
// base); and whether it is also at the wanted corner, exactly.
bool has_size(const Rect& now, const Rect& expected, const SizeHints& hints);
bool has_landed(const Rect& now, const Rect& expected, const SizeHints& hints);

// The ways a placement can be asked for, in order of preference, as data:
// the first the window manager advertises in _NET_SUPPORTED is sent first;
// when the window has not moved within the wait, the next one is. Every
// window manager of the tested table that advertises _NET_MOVERESIZE_WINDOW
// honours it; awesome, cwm, enlightenment, pekwm and wmaker do not advertise
// it and honour only a ConfigureRequest, which fvwm3 also needs for a window
// of fixed size.
enum class PlacementRequest : std::uint8_t { net_moveresize_window, configure_request };
struct PlacementWay {
    PlacementRequest request;
    const char* advertised_by;  // an atom of _NET_SUPPORTED; null: every window manager
};
inline constexpr std::array<PlacementWay, 2> placement_ways{{
    {PlacementRequest::net_moveresize_window, "_NET_MOVERESIZE_WINDOW"},
    {PlacementRequest::configure_request, nullptr},
}};

}  // namespace qm::x11
