// See x_property.h. Errors (a window that has vanished) come back as a failed
// read; the calling program's X error handler decides whether they are logged.
#include "x_property.h"

namespace qm::test {
namespace {

// One XGetWindowProperty; `take(format, count, data)` reads the items (data
// may be null) before they are freed. nullopt when the read failed or the
// property is absent.
template <typename Take>
auto read_property(Display* display, Window window, Atom property, Atom type, long max_items,
                   Take take) -> std::optional<decltype(take(0, 0ul, nullptr))> {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, max_items, False, type,
                                          &actual_type, &format, &count, &after, &data);
    if (status != Success || actual_type == None) {
        if (data != nullptr) XFree(data);
        return std::nullopt;
    }
    auto items = take(format, count, data);
    if (data != nullptr) XFree(data);
    return items;
}

}  // namespace

std::optional<std::vector<unsigned long>> read_property32(Display* display, Window window,
                                                          Atom property, Atom type,
                                                          long max_items) {
    return read_property(display, window, property, type, max_items,
                         [](int format, unsigned long count, const unsigned char* data) {
                             std::vector<unsigned long> items;
                             if (format != 32 || data == nullptr) return items;
                             const auto* longs = reinterpret_cast<const unsigned long*>(data);
                             items.reserve(count);
                             for (unsigned long i = 0; i < count; ++i) {
                                 items.push_back(longs[i] & 0xFFFFFFFFul);
                             }
                             return items;
                         });
}

std::optional<std::string> read_property8(Display* display, Window window, Atom property, Atom type,
                                          long max_units) {
    return read_property(display, window, property, type, max_units,
                         [](int format, unsigned long count, const unsigned char* data) {
                             std::string bytes;
                             if (format == 8 && data != nullptr) {
                                 bytes.assign(reinterpret_cast<const char*>(data), count);
                             }
                             return bytes;
                         });
}

}  // namespace qm::test
