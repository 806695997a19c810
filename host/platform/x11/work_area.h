// The work area of one monitor on X11, as the window manager itself computes
// it for its own Maximize. Pure arithmetic over what the desktop publishes,
// so it is tested without a display; x_window.cpp reads the inputs.
//
// In order of trust:
//  1. _GTK_WORKAREAS_D<n>: one rectangle per monitor, published by mutter
//     and metacity; the one on the monitor is taken.
//  2. The monitor less the struts (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT)
//     of the windows in _NET_CLIENT_LIST that reach onto it: docks and panels.
//  3. _NET_WORKAREA, one rectangle for the whole screen, only where neither
//     helps: it is right for a monitor whose edges are the screen's, and
//     wrong for any other (which is why GDK's own work area is wrong on the
//     second monitor of most window managers).
// All values come from other programs: any number is possible, and none
// leaves the monitor or makes the area empty.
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

struct WorkAreaSources {
    std::int32_t screen_width = 0;   // the root window
    std::int32_t screen_height = 0;  //
    // _GTK_WORKAREAS_D<current desktop>, when published.
    std::optional<std::vector<Rect>> gtk_workareas;
    // Whether the window manager publishes _NET_CLIENT_LIST, and the struts
    // of the windows in it.
    bool has_client_list = false;
    std::vector<Strut> struts;
    // _NET_WORKAREA of the current desktop, when published.
    std::optional<Rect> net_workarea;
};

WorkArea monitor_work_area(const Rect& monitor, const WorkAreaSources& sources);

}  // namespace qm::x11
