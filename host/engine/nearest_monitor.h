// Which monitor a window belongs to, as Windows' MonitorFromWindow with
// MONITOR_DEFAULTTONEAREST decides it: the monitor that the window's rectangle
// overlaps most, or, for a window on no monitor, the one closest to it.
// The X11 backend's choice of a window's monitor among the monitors it reads,
// kept apart from the X calls so that it is tested without a display
// (tests/engine/nearest_monitor_test.cpp).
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
