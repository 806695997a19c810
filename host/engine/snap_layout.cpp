// The regions of the fourteen snap actions as one table, and the arithmetic
// behind them.
//
// Each action is a horizontal span times a vertical span of the work area.
// Neighbouring regions give up half the gap (h) on the side they share; the
// middle column gives up h on its left and the rest of the gap on its right.
// Remainders of the divisions are not handed out: a right-hand region whose
// width does not divide evenly ends a pixel short of the work area's edge.
#include "snap_layout.h"

#include <array>
#include <cstddef>

#include "wrap_int32.h"

namespace qm {
namespace {

constexpr auto add = wrapping_add;
constexpr auto sub = wrapping_sub;

enum class Span : std::uint8_t {
    whole,
    first_half,
    second_half,
    first_third,
    middle_third,
    last_third,
    first_two_thirds,
    last_two_thirds,
};

// The region of each action, in the order of SnapAction (after unrecognized).
struct Region {
    SnapAction action;
    SnapKind kind;
    Span across;  // along the width
    Span down;    // along the height
};

constexpr std::array<Region, snap_actions.size()> regions{{
    {SnapAction::maximize, SnapKind::Maximize, Span::whole, Span::whole},
    {SnapAction::top_half, SnapKind::Place, Span::whole, Span::first_half},
    {SnapAction::top_left, SnapKind::Place, Span::first_half, Span::first_half},
    {SnapAction::left_half, SnapKind::Place, Span::first_half, Span::whole},
    {SnapAction::top_right, SnapKind::Place, Span::second_half, Span::first_half},
    {SnapAction::right_half, SnapKind::Place, Span::second_half, Span::whole},
    {SnapAction::left_third, SnapKind::Place, Span::first_third, Span::whole},
    {SnapAction::bottom_half, SnapKind::Place, Span::whole, Span::second_half},
    {SnapAction::bottom_left, SnapKind::Place, Span::first_half, Span::second_half},
    {SnapAction::right_third, SnapKind::Place, Span::last_third, Span::whole},
    {SnapAction::bottom_right, SnapKind::Place, Span::second_half, Span::second_half},
    {SnapAction::center_third, SnapKind::Place, Span::middle_third, Span::whole},
    {SnapAction::left_two_thirds, SnapKind::Place, Span::first_two_thirds, Span::whole},
    {SnapAction::right_two_thirds, SnapKind::Place, Span::last_two_thirds, Span::whole},
}};

constexpr bool regions_in_order() {
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (static_cast<std::size_t>(regions[i].action) != i + 1) return false;
    }
    return true;
}
static_assert(regions_in_order());

const Region* find_region(SnapAction action) noexcept {
    const auto index = static_cast<std::size_t>(action);
    if (index == 0 || index > regions.size()) return nullptr;
    return &regions[index - 1];
}

struct Extent {
    std::int32_t offset;  // from the work area's left (or top) edge
    std::int32_t length;
};

// One axis of a region: `size` is W or H, `half` is h, `gap` is g. Only sizes
// and the gap are divided, never coordinates.
Extent extent(Span span, std::int32_t size, std::int32_t half, std::int32_t gap) noexcept {
    const std::int32_t halves = size / 2;
    const std::int32_t thirds = size / 3;
    const std::int32_t two_thirds = add(size, size) / 3;  // (2*W)/3, not 2*(W/3)
    switch (span) {
        case Span::whole:
            return {0, size};
        case Span::first_half:
            return {0, sub(halves, half)};
        case Span::second_half:
            return {add(half, halves), sub(halves, half)};
        case Span::first_third:
            return {0, sub(thirds, half)};
        case Span::middle_third:
            return {add(half, thirds), sub(thirds, gap)};
        case Span::last_third:
            return {add(half, two_thirds), sub(thirds, half)};
        case Span::first_two_thirds:
            return {0, sub(two_thirds, half)};
        case Span::last_two_thirds:
            return {add(half, thirds), sub(two_thirds, half)};
    }
    return {0, size};
}

}  // namespace

SnapTarget snap_layout(SnapAction action, WorkArea area, std::int32_t gap) noexcept {
    const Region* found = find_region(action);
    if (found == nullptr) return {};
    if (found->kind != SnapKind::Place) return {found->kind, {}};

    const std::int32_t half = gap / 2;
    const Extent across = extent(found->across, sub(area.right, area.left), half, gap);
    const Extent down = extent(found->down, sub(area.bottom, area.top), half, gap);
    return {
        SnapKind::Place,
        {add(area.left, across.offset), add(area.top, down.offset), across.length, down.length}};
}

SnapTarget snap_layout(std::string_view action, WorkArea area, std::int32_t gap) noexcept {
    return snap_layout(parse_snap_action(action), area, gap);
}

}  // namespace qm
