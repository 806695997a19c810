// Snap layout: the geometry of snapping, and nothing else.
//
// snap_layout() turns a snap action, one monitor's work area and the snap gap
// into a target: maximize, place at a rectangle, or leave the window alone.
// It touches no OS, keeps no state and allocates nothing. The actions, their
// names and their regions are one table in snap_action.h: start reading there.
#pragma once

#include <cstdint>
#include <string_view>

#include "rect.h"
#include "snap_action.h"

namespace qm {

// One monitor's work rectangle, by its edges as desktops report it.
using WorkArea = Edges;

// Where a window goes: its frame's rectangle, never clamped.
using SnapRect = Rect;

// `rect` means something only when kind is Place (it is all zero otherwise).
struct SnapTarget {
    SnapKind kind = SnapKind::Unrecognized;
    SnapRect rect{};
    friend bool operator==(const SnapTarget&, const SnapTarget&) = default;
};

// Total: every action, work area and gap gives one of the three kinds. Sums,
// differences and the doubled width wrap around in 32 bits (defined here, by
// going through unsigned arithmetic); divisions truncate toward zero.
SnapTarget snap_layout(SnapAction action, WorkArea area, std::int32_t gap) noexcept;

// The same for an action given as its text: parse_snap_action, then the above.
SnapTarget snap_layout(std::string_view action, WorkArea area, std::int32_t gap) noexcept;

}  // namespace qm
