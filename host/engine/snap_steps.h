// The snap of the foreground window, written once for every desktop: take the
// foreground window; maximize is the desktop's own; any other action reads
// the work area of the window's monitor, asks snap_layout for the frame and
// places the window there. Each window-control backend answers the Desktop
// calls with OS calls and nothing else, and says how its desktop differs in
// a SnapPolicy, as data; start with run_snap_steps in snap_steps.cpp.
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

// Where a desktop's snap differs from user32's, whose steps are the default.
struct SnapPolicy {
    // user32's snap takes the window and queries its monitor before it learns
    // that there is nothing to place; where each read is a request to a
    // compositor, an unrecognised action asks nothing at all.
    bool unrecognized_reads_desktop = true;
    // SetWindowPos takes any size as it is; a compositor rejects or clamps a
    // frame with no area in its own way (i3 and sway read 0 as "keep this
    // size"), so there such a frame is not sent, as if the desktop refused it.
    bool sends_empty_frames = true;
    // A tiling desktop has no maximized state between tiled and fullscreen:
    // there Maximize places the window on the whole work area.
    bool maximize_places_work_area = false;
};

// Snaps the taken window for `action` with `gap`, as `policy` says.
void run_snap_steps(Desktop& desktop, SnapAction action, std::int32_t gap,
                    const SnapPolicy& policy = {});

}  // namespace qm
