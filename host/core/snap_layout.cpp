// The fourteen snap actions as one table, and the arithmetic behind them.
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

struct Action {
    std::string_view name;
    SnapKind kind;
    Span across;  // along the width
    Span down;    // along the height
};

// Sorted by byte length, so that matching can go to the one to three actions
// of the action's length at once. No action has 13 or 14 bytes.
constexpr std::array<Action, 14> actions{{
    {"maximize", SnapKind::Maximize, Span::whole, Span::whole},
    {"top-half", SnapKind::Place, Span::whole, Span::first_half},
    {"top-left", SnapKind::Place, Span::first_half, Span::first_half},
    {"left-half", SnapKind::Place, Span::first_half, Span::whole},
    {"top-right", SnapKind::Place, Span::second_half, Span::first_half},
    {"right-half", SnapKind::Place, Span::second_half, Span::whole},
    {"left-third", SnapKind::Place, Span::first_third, Span::whole},
    {"bottom-half", SnapKind::Place, Span::whole, Span::second_half},
    {"bottom-left", SnapKind::Place, Span::first_half, Span::second_half},
    {"right-third", SnapKind::Place, Span::last_third, Span::whole},
    {"bottom-right", SnapKind::Place, Span::second_half, Span::second_half},
    {"center-third", SnapKind::Place, Span::middle_third, Span::whole},
    {"left-two-thirds", SnapKind::Place, Span::first_two_thirds, Span::whole},
    {"right-two-thirds", SnapKind::Place, Span::last_two_thirds, Span::whole},
}};

constexpr std::size_t shortest = 8;
constexpr std::size_t longest = 16;

// The buckets below rely on this order; a new action put in the wrong row
// would otherwise silently never match.
constexpr bool sorted_by_length() {
    for (std::size_t i = 1; i < actions.size(); ++i) {
        if (actions[i - 1].name.size() > actions[i].name.size()) return false;
    }
    return actions.front().name.size() == shortest && actions.back().name.size() == longest;
}
static_assert(sorted_by_length());

struct Bucket {
    std::uint8_t first = 0;
    std::uint8_t count = 0;
};

// buckets[len - shortest]: where the actions of that length sit in the table.
constexpr std::array<Bucket, longest - shortest + 1> buckets = [] {
    std::array<Bucket, longest - shortest + 1> out{};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        Bucket& b = out[actions[i].name.size() - shortest];
        if (b.count == 0) b.first = static_cast<std::uint8_t>(i);
        ++b.count;
    }
    return out;
}();

const Action* find_action(std::string_view name) noexcept {
    if (name.size() < shortest || name.size() > longest) return nullptr;
    const Bucket b = buckets[name.size() - shortest];
    for (std::size_t i = b.first; i < std::size_t{b.first} + b.count; ++i) {
        if (actions[i].name == name) return &actions[i];
    }
    return nullptr;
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

SnapTarget snap_layout(std::string_view action, WorkArea area, std::int32_t gap) noexcept {
    const Action* found = find_action(action);
    if (found == nullptr) return {};
    if (found->kind != SnapKind::Place) return {found->kind, {}};

    const std::int32_t half = gap / 2;
    const Extent across = extent(found->across, sub(area.right, area.left), half, gap);
    const Extent down = extent(found->down, sub(area.bottom, area.top), half, gap);
    return {
        SnapKind::Place,
        {add(area.left, across.offset), add(area.top, down.offset), across.length, down.length}};
}

}  // namespace qm
