// Reading X window properties for the test and benchmark programs, over the
// connection they pass in (their own, never the code under test's): one
// function, so that every program reads the same way and bounds the same way.
// The product reads its own properties in host/platform/x11; tests keep apart
// from that code on purpose, so that they check it rather than repeat it.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// The 32-bit items of `property` on `window` (format 32; `type` may be
// AnyPropertyType), each reduced to its 32 bits: Xlib hands them over as C
// longs. At most `max_items` are read. nullopt when the window has no such
// property (or has vanished); an empty list when it holds no 32-bit items.
std::optional<std::vector<unsigned long>> read_property32(Display* display, Window window,
                                                          Atom property, Atom type,
                                                          long max_items = 1 << 16);

// The bytes of `property` on `window` (format 8: a STRING or UTF8_STRING
// text), as they are: at most `max_units` 32-bit units of them (Xlib's unit
// of length). nullopt when the window has no such property (or has
// vanished); empty when it is of another type or format.
std::optional<std::string> read_property8(Display* display, Window window, Atom property, Atom type,
                                          long max_units = 1 << 16);

}  // namespace qm::test
