// See nearest_monitor.h. Everything is computed in 64 bits: X coordinates are
// 16-bit on the wire but GDK hands them over as int, and area products of two
// 32-bit spans would overflow 32 bits. Each axis is a span of its own (the
// overlap and the gap are measured along one axis at a time), taken from the
// rectangle's 64-bit edges.
#include "nearest_monitor.h"

#include <algorithm>
#include <cstdint>

namespace qm::x11 {
namespace {

struct Span1d {
    std::int64_t begin;
    std::int64_t end;
};

Span1d horizontal(const Rect& b) {
    const WideEdges e = wide_edges_of(b);
    return {e.left, e.right};
}
Span1d vertical(const Rect& b) {
    const WideEdges e = wide_edges_of(b);
    return {e.top, e.bottom};
}

std::int64_t overlap(Span1d a, Span1d b) {
    return std::max<std::int64_t>(0, std::min(a.end, b.end) - std::max(a.begin, b.begin));
}

// How far apart two spans are along one axis (0 when they touch or overlap).
std::int64_t gap_between(Span1d a, Span1d b) {
    if (a.end <= b.begin) return b.begin - a.end;
    if (b.end <= a.begin) return a.begin - b.end;
    return 0;
}

std::uint64_t capped(std::int64_t gap) {
    return static_cast<std::uint64_t>(std::min<std::int64_t>(gap, std::int64_t{1} << 31));
}

}  // namespace

std::optional<std::size_t> nearest_monitor(std::span<const Rect> monitors, const Rect& window) {
    if (monitors.empty()) return std::nullopt;

    std::size_t best = 0;
    std::int64_t best_area = -1;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::int64_t area = overlap(horizontal(monitors[i]), horizontal(window)) *
                                  overlap(vertical(monitors[i]), vertical(window));
        if (area > best_area) {
            best = i;
            best_area = area;
        }
    }
    if (best_area > 0) return best;

    // On no monitor (or of no size): the closest one, by squared distance
    // between the rectangles. Each gap is below 2^33; capped at 2^31 its
    // square sum fits in 64 unsigned bits, and no real screen is that wide.
    std::uint64_t best_distance = UINT64_MAX;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const std::uint64_t dx = capped(gap_between(horizontal(monitors[i]), horizontal(window)));
        const std::uint64_t dy = capped(gap_between(vertical(monitors[i]), vertical(window)));
        const std::uint64_t distance = dx * dx + dy * dy;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace qm::x11
