// The rectangle of the house in its two shapes: a Rect is a corner and a
// size in signed 32-bit pixels; Edges are the four edges, as Win32's RECT
// and a desktop's work area give them. A snap's target (SnapRect), a monitor,
// a window's frame and the regions the window managers describe are Rects;
// a work area (WorkArea) and a RECT are Edges. rect_of converts.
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

// Right and bottom lie one past the last pixel.
struct Edges {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const Edges&, const Edges&) = default;
};

// Edges as a Rect; sizes wrap around, as the layout's do.
constexpr Rect rect_of(const Edges& e) noexcept {
    return {e.left, e.top, wrapping_sub(e.right, e.left), wrapping_sub(e.bottom, e.top)};
}

}  // namespace qm
