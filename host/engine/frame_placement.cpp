// See frame_placement.h. Sums are formed in 64 bits: the target comes unclamped
// from the layout, and every judged extent and hint is small, so no result
// leaves 32 bits; the conversions back say where that is relied on.
#include "frame_placement.h"

#include <algorithm>
#include <cstddef>

namespace qm::x11 {
namespace {

// No real frame reaches further from its window than this share of the
// monitor (a title bar, a resize border, a shadow: tens of pixels).
constexpr std::int32_t extent_share = 4;
// No real size increment (a terminal's character cell) is coarser than this
// share of the room on the monitor.
constexpr std::int32_t increment_share = 4;

std::int32_t narrow(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

bool extent_fits(std::int64_t value, std::int32_t monitor_size) {
    return value >= 0 && value <= std::max(monitor_size, 0) / extent_share;
}

std::optional<Edges> judged(const Edges& e, const Rect& monitor) {
    if (!extent_fits(e.left, monitor.width) || !extent_fits(e.right, monitor.width) ||
        !extent_fits(e.top, monitor.height) || !extent_fits(e.bottom, monitor.height)) {
        return std::nullopt;
    }
    return e;
}

// The one place a frame-extents property's order (left, right, top, bottom)
// is read. CARDINALs beyond 2^31 are no extent either; the bound catches them
// before the conversion.
std::optional<Edges> judged(const std::optional<Cardinals4>& c, const Rect& monitor) {
    if (!c || std::any_of(c->begin(), c->end(), [](std::uint32_t v) { return v > INT32_MAX; })) {
        return std::nullopt;
    }
    const auto side = [&c](std::size_t i) { return static_cast<std::int32_t>((*c)[i]); };
    return judged(Edges{.left = side(0), .top = side(2), .right = side(1), .bottom = side(3)},
                  monitor);
}

// One dimension of the client size as the hints allow it: within the
// minimum and maximum, and a whole number of increments above the base.
std::int64_t allowed(std::int64_t wanted, std::int32_t min, std::int32_t max, std::int32_t base,
                     std::int32_t increment) {
    std::int64_t size = std::max<std::int64_t>(wanted, min);
    if (max > 0) size = std::min<std::int64_t>(size, max);
    if (increment > 1 && size > base) size = base + (size - base) / increment * increment;
    return std::max<std::int64_t>({size, min, 1});
}

// Where a coordinate goes so that `size` from it stays within [low, high):
// unchanged where it fits, else back from the far edge, never before `low`.
std::int64_t into(std::int64_t at, std::int64_t size, std::int64_t low, std::int64_t high) {
    if (at + size <= high) return at;
    return std::max(low, high - size);
}

// ICCCM's reference point of a gravity along one axis: how far across the
// difference between the frame and the requested window it sits (0: the
// near edge, 1: the middle, 2: the far edge).
struct GravityPoint {
    int horizontal;
    int vertical;
};
constexpr std::array<GravityPoint, 10> gravity_points{{
    {0, 0},  // north-west (1)
    {1, 0},  // north
    {2, 0},  // north-east
    {0, 1},  // west
    {1, 1},  // center
    {2, 1},  // east
    {0, 2},  // south-west
    {1, 2},  // south
    {2, 2},  // south-east
    {0, 0},  // static (10): handled on its own
}};
constexpr std::int32_t static_gravity = 10;

}  // namespace

Edges Frames::visible() const {
    return {.left = decorations.left - shadow.left,
            .top = decorations.top - shadow.top,
            .right = decorations.right - shadow.right,
            .bottom = decorations.bottom - shadow.bottom};
}

Frames judge_frames(const FrameReadings& readings, const Rect& client, const Rect& monitor) {
    Frames frames;
    if (auto published = judged(readings.net_frame_extents, monitor)) {
        frames.decorations = *published;
    } else if (auto measured = judged(readings.frame_window, monitor)) {
        frames.decorations = *measured;
    }
    if (!readings.compositing) return frames;
    if (auto shadow = judged(readings.gtk_frame_extents, monitor)) {
        // A shadow all around the window with nothing inside is none.
        if (std::int64_t{shadow->left} + shadow->right < client.width &&
            std::int64_t{shadow->top} + shadow->bottom < client.height) {
            frames.shadow = *shadow;
        }
    }
    return frames;
}

SizeHints judge_hints(const SizeHints& raw, const Edges& visible, const Rect& monitor) {
    SizeHints hints = raw;
    const auto room_in = [](std::int32_t monitor_size, std::int32_t near, std::int32_t far) {
        return std::max<std::int64_t>(0, std::int64_t{monitor_size} - near - far);
    };
    const std::int64_t room_width = room_in(monitor.width, visible.left, visible.right);
    const std::int64_t room_height = room_in(monitor.height, visible.top, visible.bottom);
    const auto judge = [](std::int32_t& min, std::int32_t& max, std::int32_t& base,
                          std::int32_t& increment, std::int64_t room) {
        if (min < 0 || min > room) min = 0;
        if (max < 0 || (max > 0 && max < min)) max = 0;
        if (base < 0 || base > room) base = 0;
        if (increment < 1 || increment > room / increment_share) increment = 1;
    };
    judge(hints.min_width, hints.max_width, hints.base_width, hints.width_inc, room_width);
    judge(hints.min_height, hints.max_height, hints.base_height, hints.height_inc, room_height);
    if (hints.gravity < 1 || hints.gravity > static_gravity) hints.gravity = 1;
    return hints;
}

Placement plan_placement(const Rect& target, const Frames& frames, const SizeHints& hints,
                         std::int32_t border, const WorkArea& area) {
    const Edges e = frames.visible();
    const std::int64_t horizontal = std::int64_t{e.left} + e.right;
    const std::int64_t vertical = std::int64_t{e.top} + e.bottom;
    const std::int64_t client_width =
        allowed(std::int64_t{target.width} - horizontal, hints.min_width, hints.max_width,
                hints.base_width, hints.width_inc);
    const std::int64_t client_height =
        allowed(std::int64_t{target.height} - vertical, hints.min_height, hints.max_height,
                hints.base_height, hints.height_inc);
    const std::int64_t width = client_width + horizontal;
    const std::int64_t height = client_height + vertical;
    const std::int64_t x = into(target.x, width, area.left, area.right);
    const std::int64_t y = into(target.y, height, area.top, area.bottom);

    Placement p;
    p.expected = {narrow(x), narrow(y), narrow(width), narrow(height)};
    // The decorations' corner: the shadow lies inside the client window.
    const std::int64_t frame_x = x - frames.shadow.left;
    const std::int64_t frame_y = y - frames.shadow.top;
    p.ewmh = {narrow(frame_x), narrow(frame_y), narrow(client_width), narrow(client_height)};

    // ICCCM: the window manager puts the frame's reference point where that
    // point of the requested window (its border included) would be; static
    // gravity keeps the client's own corner where it asks it to be.
    std::int64_t request_x = frame_x;
    std::int64_t request_y = frame_y;
    if (hints.gravity == static_gravity) {
        request_x += frames.decorations.left - border;
        request_y += frames.decorations.top - border;
    } else {
        const GravityPoint point = gravity_points[static_cast<std::size_t>(hints.gravity - 1)];
        const std::int64_t spare_width =
            std::int64_t{frames.decorations.left} + frames.decorations.right - 2 * border;
        const std::int64_t spare_height =
            std::int64_t{frames.decorations.top} + frames.decorations.bottom - 2 * border;
        request_x += spare_width * point.horizontal / 2;
        request_y += spare_height * point.vertical / 2;
    }
    p.configure = {narrow(request_x), narrow(request_y), narrow(client_width),
                   narrow(client_height)};
    return p;
}

Placement shifted(const Placement& placement, std::int32_t dx, std::int32_t dy) {
    Placement p = placement;
    p.ewmh.x = narrow(std::int64_t{p.ewmh.x} + dx);
    p.ewmh.y = narrow(std::int64_t{p.ewmh.y} + dy);
    p.configure.x = narrow(std::int64_t{p.configure.x} + dx);
    p.configure.y = narrow(std::int64_t{p.configure.y} + dy);
    return p;
}

bool has_size(const Rect& now, const Rect& expected, const SizeHints& hints) {
    const auto near = [](std::int32_t got, std::int32_t want, std::int32_t increment) {
        return got <= want && std::int64_t{got} > std::int64_t{want} - increment;
    };
    return near(now.width, expected.width, hints.width_inc) &&
           near(now.height, expected.height, hints.height_inc);
}

bool has_landed(const Rect& now, const Rect& expected, const SizeHints& hints) {
    return now.x == expected.x && now.y == expected.y && has_size(now, expected, hints);
}

}  // namespace qm::x11
