// See x_window.h. Plain Xlib on GDK's own connection, so that GDK's error
// trap covers every request made here; the one exception is the title read,
// which sends its two requests through XCB on the same connection so that
// both are on their way before the first answer is awaited (Xlib waits for
// each reply in turn). XCB hands those requests' errors back with the reply,
// so none reaches an error handler.
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, XWindowId window, Atom name,
                                       Atom type, long max_bytes) {
    return xcb_get_property(connection, 0, static_cast<xcb_window_t>(window),
                            static_cast<xcb_atom_t>(name), static_cast<xcb_atom_t>(type), 0,
                            static_cast<std::uint32_t>(max_bytes / 4));
}

// Null when the window is gone or the connection broke.
PropertyReply property_reply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    return reply;
}

std::optional<std::string> utf8_text(const PropertyReply& reply, Atom utf8) {
    if (!reply || reply->type != utf8) return std::nullopt;
    if (reply->format != 8) return std::string();
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
}

XWindowId window_in(const PropertyReply& reply) {
    if (!reply || reply->type != XA_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4) {
        return 0;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// WM_NAME may be Latin-1, compound text or UTF-8; Xlib converts any of them.
// It is short in practice; the cap applies to what comes back.
std::string legacy_name(Display* x, XWindowId window, long max_bytes) {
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

}  // namespace

ActiveName active_name(GdkDisplay* display, XWindowId likely, long max_bytes) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    xcb_connection_t* connection = XGetXCBConnection(x);
    const Atom utf8 = atom(display, "UTF8_STRING");
    const Atom net_wm_name = atom(display, "_NET_WM_NAME");
    const auto active_cookie = ask_property(connection, DefaultRootWindow(x),
                                            atom(display, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 4);
    std::optional<xcb_get_property_cookie_t> guessed;
    if (likely != 0) guessed = ask_property(connection, likely, net_wm_name, utf8, max_bytes);

    ActiveName result;
    result.window = window_in(property_reply(connection, active_cookie));
    // Every reply asked for is taken, so that none is left waiting in XCB.
    PropertyReply name = guessed ? property_reply(connection, *guessed) : nullptr;
    if (result.window == 0) return result;
    if (result.window != likely) {
        name = property_reply(
            connection, ask_property(connection, result.window, net_wm_name, utf8, max_bytes));
    }
    auto text = utf8_text(name, utf8);
    result.name = text ? std::move(*text) : legacy_name(x, result.window, max_bytes);
    return result;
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
