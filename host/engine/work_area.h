// The work area of one monitor on X11, as the window manager itself computes
// it for its own Maximize: the arithmetic of the EWMH work-area properties
// and struts (and mutter's per-monitor areas) over what the desktop
// publishes. It is kept apart from the X calls (the X11 backend's
// x_window.cpp reads the inputs) so that it is tested without a display
// (tests/engine/work_area_test.cpp).
//
// In order of trust:
//  1. _GTK_WORKAREAS_D<n>: one rectangle per monitor, published by mutter
//     and metacity; the one on the monitor is taken.
//  2. The monitor less the struts (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT)
//     of the windows in _NET_CLIENT_LIST or on the root that reach onto it:
//     docks and panels;
//     and, on a monitor at the screen's edge, what the window manager
//     reserves there beyond those struts for a panel of its own (fluxbox,
//     icewm), which only _NET_WORKAREA tells.
//  3. _NET_WORKAREA alone, one rectangle for the whole screen, only where
//     no dock can be looked for: it is right for a monitor whose edges are the
//     screen's, and wrong for any other (which is why GDK's own work area is
//     wrong on the second monitor of most window managers).
// All values come from other programs: any number is possible. None leaves
// the monitor, and what would leave less than half of it in either direction
// is no dock's or panel's (a client wrote it): that source is passed over, as
// is a strut that alone takes more than half.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rect.h"
#include "snap_layout.h"

namespace qm::x11 {

// Space one window reserves along the screen's edges, as EWMH's
// _NET_WM_STRUT_PARTIAL has it: left, right, top, bottom (thicknesses from
// the screen's edges), then the start and end (inclusive) of each along its
// edge: left_start_y, left_end_y, right_start_y, right_end_y, top_start_x,
// top_end_x, bottom_start_x, bottom_end_x.
using Strut = std::array<std::int64_t, 12>;

// A strut from a window's property values: 12 of _NET_WM_STRUT_PARTIAL, or 4
// of _NET_WM_STRUT, which spans whole edges. nullopt for anything else.
std::optional<Strut> strut_from_partial(std::span<const long> values);
std::optional<Strut> strut_from_full(std::span<const long> values, std::int32_t screen_width,
                                     std::int32_t screen_height);

// A rectangle published as four CARDINALs (x, y, width, height: a work area
// of _NET_WORKAREA or _GTK_WORKAREAS_D<n>). The position is the signed
// 32-bit value the window manager meant: one left of or above the screen's
// origin wraps around (4294966272 is -1024). Sizes are kept to 0 ... 65535.
Rect cardinal_rect(const std::array<std::uint32_t, 4>& items);

struct WorkAreaSources {
    std::int32_t screen_width = 0;   // the root window
    std::int32_t screen_height = 0;  //
    // _GTK_WORKAREAS_D<current desktop>, when published.
    std::optional<std::vector<Rect>> gtk_workareas;
    // Whether the docks could be looked for (the window manager publishes
    // _NET_CLIENT_LIST, or a window on the root reserves a strut), and the
    // struts of those windows and of the root's.
    bool docks_known = false;
    std::vector<Strut> struts;
    // _NET_WORKAREA of the current desktop, when published.
    std::optional<Rect> net_workarea;
};

WorkArea monitor_work_area(const Rect& monitor, const WorkAreaSources& sources);

}  // namespace qm::x11
