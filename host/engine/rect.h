// The one rectangle of the house: a corner and a size in signed 32-bit
// pixels. A snap's target (SnapRect), a monitor, a window's frame and the
// regions the window managers describe are all Rects; only WorkArea keeps its
// edges, as the desktop reports a work area.
#pragma once

#include <cstdint>

#include "wrap_int32.h"

namespace qm {

struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// One past the right and bottom edges; wraps around, as the layout does,
// rather than overflow.
constexpr std::int32_t right_of(const Rect& r) noexcept {
    return wrapping_add(r.x, r.width);
}
constexpr std::int32_t bottom_of(const Rect& r) noexcept {
    return wrapping_add(r.y, r.height);
}

}  // namespace qm
