// The rectangle of the house in its two shapes: a Rect is a corner and a
// size in signed 32-bit pixels; Edges are the four edges, as Win32's RECT
// and a desktop's work area give them. A snap's target (SnapRect), a monitor,
// a window's frame and the regions the window managers describe are Rects;
// a work area (WorkArea) and a RECT are Edges. rect_of converts.
//
// Thicknesses per side are Edges too: how far a window's frame reaches
// beyond its client window on each side (X11's _NET_FRAME_EXTENTS and
// _GTK_FRAME_EXTENTS, whose properties list the sides in another order:
// left, right, top, bottom; frame_placement.cpp reads them).
//
// WideEdges are Edges in 64 bits, for arithmetic where the sum of two 32-bit
// coordinates must not overflow (a work area cut from what other programs
// publish, the overlap of two rectangles); wide_edges_of widens a Rect.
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

// As a rectangle, right and bottom lie one past the last pixel; as
// thicknesses (a frame's extents), each is the width of its side.
template <typename T>
struct BasicEdges {
    T left = 0;
    T top = 0;
    T right = 0;
    T bottom = 0;
    friend bool operator==(const BasicEdges&, const BasicEdges&) = default;
};
using Edges = BasicEdges<std::int32_t>;
using WideEdges = BasicEdges<std::int64_t>;

// Edges as a Rect; sizes wrap around, as the layout's do.
constexpr Rect rect_of(const Edges& e) noexcept {
    return {e.left, e.top, wrapping_sub(e.right, e.left), wrapping_sub(e.bottom, e.top)};
}

// A Rect's edges in 64 bits, exact for every Rect; a negative size counts
// as none.
constexpr WideEdges wide_edges_of(const Rect& r) noexcept {
    return {.left = r.x,
            .top = r.y,
            .right = std::int64_t{r.x} + (r.width > 0 ? r.width : 0),
            .bottom = std::int64_t{r.y} + (r.height > 0 ? r.height : 0)};
}

}  // namespace qm
