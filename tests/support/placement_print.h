// How the tests print the rectangles and the X11 placement's values when
// an expectation fails: their fields, not their bytes.
#pragma once

#include <ostream>

#include "frame_placement.h"
#include "rect.h"

namespace qm {
// GoogleTest finds PrintTo by argument-dependent lookup, so each overload has to stand in the
// namespace of the type it prints. x 10, y 20, width 300, height 200 reads "10,20 300x200".
inline void PrintTo(const Rect& r, std::ostream* out) {
    *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}
template <typename T>
void PrintTo(const BasicEdges<T>& e, std::ostream* out) {
    *out << "{left " << e.left << ", top " << e.top << ", right " << e.right << ", bottom "
         << e.bottom << "}";
}
}  // namespace qm

namespace qm::x11 {
inline void PrintTo(const Frames& f, std::ostream* out) {
    *out << "decorations ";
    // The PrintTo overloads of this namespace hide those of qm from ordinary lookup; one declared
    // there is found through its argument's type.
    PrintTo(f.decorations, out);
    *out << " shadow ";
    PrintTo(f.shadow, out);
}
// Same form as a Rect's, but the size comes from the client fields.
inline void PrintTo(const MoveResize& m, std::ostream* out) {
    *out << m.x << "," << m.y << " " << m.client_width << "x" << m.client_height;
}
inline void PrintTo(const Placement& p, std::ostream* out) {
    *out << "expected ";
    // Overloads are chosen by each part's type and must be declared before this function.
    PrintTo(p.expected, out);
    *out << ", _NET_MOVERESIZE_WINDOW ";
    PrintTo(p.ewmh, out);
    *out << ", ConfigureRequest ";
    PrintTo(p.configure, out);
}
// Pairs are width first: "inc 8x16" is width_inc 8, height_inc 16.
inline void PrintTo(const SizeHints& h, std::ostream* out) {
    *out << "min " << h.min_width << "x" << h.min_height << " max " << h.max_width << "x"
         << h.max_height << " inc " << h.width_inc << "x" << h.height_inc << " base "
         << h.base_width << "x" << h.base_height << " gravity " << h.gravity;
}
}  // namespace qm::x11
