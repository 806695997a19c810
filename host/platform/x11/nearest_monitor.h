// Which monitor a window belongs to, as Windows' MonitorFromWindow with
// MONITOR_DEFAULTTONEAREST decides it: the monitor that the window's rectangle
// overlaps most, or, for a window on no monitor, the one closest to it.
// Pure arithmetic, so it is tested without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qm::x11 {

struct Box {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Index into `monitors`; nullopt only when there is no monitor at all. Ties go
// to the earlier monitor.
std::optional<std::size_t> nearest_monitor(std::span<const Box> monitors, Box window);

}  // namespace qm::x11
