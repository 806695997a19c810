// See x_window.h. Plain Xlib on GDK's own connection, so that GDK's error
// trap covers every request made here.
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

#include "wrap_int32.h"

namespace qm::x11 {
namespace {

Atom atom(GdkDisplay* display, const char* name) {
    return gdk_x11_get_xatom_by_name_for_display(display, name);
}

// One property of 32-bit items (Xlib hands them over as longs); empty when
// absent, of another type, or the window is gone.
std::vector<long> longs(GdkDisplay* display, XWindowId window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(gdk_x11_display_get_xdisplay(display), window, atom(display, name), 0,
                           64, False, type, &actual, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (actual == type && format == 32) {
            const auto* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

constexpr auto add = wrapping_add;
constexpr auto sub = wrapping_sub;

// A client message to the root window, as EWMH wants requests to the window
// manager sent; source indication 2 says they come from a pager, i.e. from
// the user's own action, so the window manager applies them without its
// focus-stealing checks.
constexpr long from_pager = 2;

void send_to_window_manager(GdkDisplay* display, XWindowId window, const char* message,
                            const std::array<long, 5>& data) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, message);
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) {
        event.xclient.data.l[i] = data[i];
    }
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(x);
}

}  // namespace

XWindowId active_window(GdkDisplay* display) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    const auto values = longs(display, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return values.empty() ? 0 : static_cast<XWindowId>(values[0]);
}

std::optional<Box> frame_rect(GdkDisplay* display, XWindowId window, const FrameExtents& e) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    Window root = 0;
    int ignored_x = 0;
    int ignored_y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    if (XGetGeometry(x, window, &root, &ignored_x, &ignored_y, &width, &height, &border, &depth) ==
            0 ||
        XTranslateCoordinates(x, window, root, 0, 0, &root_x, &root_y, &child) == 0) {
        return std::nullopt;
    }
    return Box{sub(root_x, e.left), sub(root_y, e.top),
               add(static_cast<std::int32_t>(width), add(e.left, e.right)),
               add(static_cast<std::int32_t>(height), add(e.top, e.bottom))};
}

std::string own_name(GdkDisplay* display, XWindowId window, long max_bytes) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    const Atom utf8 = atom(display, "UTF8_STRING");
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, atom(display, "_NET_WM_NAME"), 0, max_bytes / 4, False, utf8,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        std::string name;
        if (type == utf8 && format == 8) name.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        if (type == utf8) return name;
    }

    // WM_NAME may be Latin-1, compound text or UTF-8; Xlib converts any of
    // them. It is short in practice; the cap applies to what comes back.
    XTextProperty text{};
    if (XGetWMName(x, window, &text) == 0 || text.value == nullptr) return {};
    char** list = nullptr;
    int items = 0;
    std::string name;
    if (Xutf8TextPropertyToTextList(x, &text, &list, &items) >= Success && list != nullptr) {
        if (items > 0 && list[0] != nullptr) name = list[0];
        XFreeStringList(list);
    }
    XFree(text.value);
    if (name.size() > static_cast<std::size_t>(max_bytes)) {
        name.resize(static_cast<std::size_t>(max_bytes));
    }
    return name;
}

FrameExtents frame_extents(GdkDisplay* display, XWindowId window) {
    const auto values = longs(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (values.size() < 4) return {};
    return {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
            static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

bool is_maximized(GdkDisplay* display, XWindowId window) {
    const auto horizontal = static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    const auto vertical = static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_VERT"));
    for (long state : longs(display, window, "_NET_WM_STATE", XA_ATOM)) {
        if (state == horizontal || state == vertical) return true;
    }
    return false;
}

void request_maximized(GdkDisplay* display, XWindowId window, bool maximized) {
    constexpr long remove = 0;
    constexpr long add_state = 1;
    send_to_window_manager(
        display, window, "_NET_WM_STATE",
        {maximized ? add_state : remove,
         static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ")),
         static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_VERT")), from_pager, 0});
}

void wait_until_unmaximized(GdkDisplay* display, XWindowId window, const FrameExtents& maximized,
                            int limit_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    auto done = [&] {
        return !is_maximized(display, window) && frame_extents(display, window) != maximized;
    };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
}

void request_frame_rect(GdkDisplay* display, XWindowId window, const SnapRect& frame,
                        const FrameExtents& e) {
    // North-west gravity: the position names the frame's outer corner, as
    // the window manager draws it, whatever border the client once asked for.
    // The size is the client's own, so the frame's edges come off the target.
    constexpr long north_west_gravity = NorthWestGravity;
    constexpr long x_y_width_height = 0xFL << 8;
    send_to_window_manager(
        display, window, "_NET_MOVERESIZE_WINDOW",
        {north_west_gravity | x_y_width_height | (from_pager << 12), frame.x, frame.y,
         sub(frame.width, add(e.left, e.right)), sub(frame.height, add(e.top, e.bottom))});
}

}  // namespace qm::x11
