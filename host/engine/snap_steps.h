// The snap of the foreground window, written once for every desktop: take the
// foreground window; maximize is the desktop's own; any other action reads
// the work area of the window's monitor, asks snap_layout for the frame and
// places the window there. Each window-control backend answers the Desktop
// calls with OS calls and nothing else; start with run_snap_steps in
// snap_steps.cpp.
#pragma once

#include <cstdint>
#include <optional>

#include "snap_layout.h"

namespace qm {

// One snap's view of the desktop. A backend makes one for each snap: the
// window take_foreground_window() takes is the one the later calls are about.
// No call fails: what the OS refuses is absorbed where it is asked.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // False when there is no foreground window; nothing more is asked then.
    virtual bool take_foreground_window() = 0;
    virtual void maximize() = 0;
    // The work area of the window's monitor, or nullopt when the desktop can
    // tell that the window has gone.
    virtual std::optional<WorkArea> work_area() = 0;
    // Puts the window's outer frame at `frame`, unclamped, as snap_layout gives it.
    virtual void place(const SnapRect& frame) = 0;
};

// Snaps the taken window for `action` with `gap`. An unrecognised action still
// reads the work area, as user32's snap queries the monitor before it learns
// that there is nothing to place, and then places nothing.
void run_snap_steps(Desktop& desktop, SnapAction action, std::int32_t gap);

}  // namespace qm
