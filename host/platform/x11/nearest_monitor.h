// Which monitor a window belongs to, as Windows' MonitorFromWindow with
// MONITOR_DEFAULTTONEAREST decides it: the monitor that the window's rectangle
// overlaps most, or, for a window on no monitor, the one closest to it.
// Pure arithmetic, so it is tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "rect.h"

namespace qm::x11 {

// Index into `monitors`; nullopt only when there is no monitor at all. Ties go
// to the earlier monitor.
std::optional<std::size_t> nearest_monitor(std::span<const Rect> monitors, const Rect& window);

}  // namespace qm::x11
