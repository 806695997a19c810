// The arithmetic behind the regions of snap_action.h's table.
//
// Each region is a horizontal span times a vertical span of the work area.
// Neighbouring regions give up half the gap (h) on the side they share; the
// middle column gives up h on its left and the rest of the gap on its right.
// Remainders of the divisions are not handed out: a right-hand region whose
// width does not divide evenly ends a pixel short of the work area's edge.
#include "snap_layout.h"

#include "wrap_int32.h"

namespace qm {
namespace {

constexpr auto add = wrapping_add;
constexpr auto sub = wrapping_sub;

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
    const SnapActionRow* row = snap_action_row(action);
    if (row == nullptr) return {};
    const SnapRegion& region = row->region;
    if (region.kind != SnapKind::Place) return {region.kind, {}};

    const std::int32_t half = gap / 2;
    const Extent across = extent(region.across, sub(area.right, area.left), half, gap);
    const Extent down = extent(region.down, sub(area.bottom, area.top), half, gap);
    return {
        SnapKind::Place,
        {add(area.left, across.offset), add(area.top, down.offset), across.length, down.length}};
}

SnapTarget snap_layout(std::string_view action, WorkArea area, std::int32_t gap) noexcept {
    return snap_layout(parse_snap_action(action), area, gap);
}

}  // namespace qm
