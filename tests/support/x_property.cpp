// See x_property.h. Errors (a window that has vanished) come back as a failed
// read; the calling program's X error handler decides whether they are logged.
#include "x_property.h"

namespace qm::test {

std::optional<std::vector<unsigned long>> read_property32(Display* display, Window window,
                                                          Atom property, Atom type,
                                                          long max_items) {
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
    std::vector<unsigned long> items;
    if (format == 32 && data != nullptr) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        items.reserve(count);
        for (unsigned long i = 0; i < count; ++i) items.push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data != nullptr) XFree(data);
    return items;
}

std::optional<std::string> read_property8(Display* display, Window window, Atom property, Atom type,
                                          long max_units) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, max_units, False, type,
                                          &actual_type, &format, &count, &after, &data);
    if (status != Success || actual_type == None) {
        if (data != nullptr) XFree(data);
        return std::nullopt;
    }
    std::string bytes;
    if (format == 8 && data != nullptr) bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return bytes;
}

}  // namespace qm::test
