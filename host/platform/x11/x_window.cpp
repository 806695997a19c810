// See x_window.h. Plain Xlib on GDK's own connection, so that GDK's error
// trap covers every request made here; the exceptions are the reads that
// send several requests at once (the title, the work area's sources), which
// go through XCB on the same connection so that all are on their way before
// the first answer is awaited (Xlib waits for each reply in turn). XCB hands
// those requests' errors back with the reply, so none reaches an error
// handler.
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wrap_int32.h"

namespace qm::x11 {
namespace {

// GDK remembers the atoms it has looked up on a display, so only the first use of a name costs a
// round trip to the server.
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
    // The length of 64 counts 32-bit units, so at most 64 items come back and a longer property is
    // cut there without notice.
    if (XGetWindowProperty(gdk_x11_display_get_xdisplay(display), window, atom(display, name), 0,
                           64, False, type, &actual, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // A property of another type still makes the call succeed, with the real type in actual
        // and no items, so Success alone proves nothing. The buffer is freed outside this check
        // because a mismatch can return one too.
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

// The event is delivered to the root window while its window field names the window concerned. The
// call returns before the window manager has acted, so a read straight afterwards may still see
// the old state.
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
    // The window manager is the client that selects SubstructureRedirect on the root window, so
    // this mask is what routes the event to it.
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    // Without the flush the event could stay in Xlib's output buffer until some later request
    // pushed it out.
    XFlush(x);
}

}  // namespace

XWindowId active_window(GdkDisplay* display) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    const auto values = longs(display, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // A missing property and a published None both end up as 0, so callers have one value to test
    // for no active window.
    return values.empty() ? 0 : static_cast<XWindowId>(values[0]);
}

namespace {

// XCB allocates replies with malloc, so they must go back through free and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

// Only queues the request; the cookie must later be handed to property_reply. The protocol counts
// lengths in 32-bit units, so max_bytes is rounded down to a multiple of 4: 10 asks for 2 units, 8
// bytes. X ids fit in 32 bits, so the casts from Xlib's long lose nothing.
xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, XWindowId window, Atom name,
                                       Atom type, long max_bytes) {
    return xcb_get_property(connection, 0, static_cast<xcb_window_t>(window),
                            static_cast<xcb_atom_t>(name), static_cast<xcb_atom_t>(type), 0,
                            static_cast<std::uint32_t>(max_bytes / 4));
}

// Null when the window is gone or the connection broke.
PropertyReply property_reply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    // The error, if there is one, belongs to the caller and is freed here; freeing null does
    // nothing. An absent property is no error: its reply is non-null with type None, which the
    // readers below reject by their type checks.
    xcb_generic_error_t* error = nullptr;
    PropertyReply reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    return reply;
}

std::optional<std::string> utf8_text(const PropertyReply& reply, Atom utf8) {
    // nullopt and an empty string differ for active_name: nullopt sends it on to WM_NAME, while an
    // empty _NET_WM_NAME of the right type stands as the window's name.
    if (!reply || reply->type != utf8) return std::nullopt;
    if (reply->format != 8) return std::string();
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
}

XWindowId window_in(const PropertyReply& reply) {
    // The length test comes before the read because a property of the right type may hold no
    // items. XCB delivers items as packed 32-bit values, not as Xlib's longs, hence the uint32_t
    // in the read below.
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
    // A positive result counts characters that could not be converted, and the list is still
    // usable; only negative results are failures.
    if (Xutf8TextPropertyToTextList(x, &text, &list, &items) >= Success && list != nullptr) {
        if (items > 0 && list[0] != nullptr) name = list[0];
        XFreeStringList(list);
    }
    // XGetWMName allocated the value, so it is released whether or not the conversion worked.
    XFree(text.value);
    if (name.size() > static_cast<std::size_t>(max_bytes)) {
        name.resize(static_cast<std::size_t>(max_bytes));
    }
    return name;
}

}  // namespace

// Works by guessing. With likely A and A still active, the name already asked for is used. If B is
// active instead, A's reply is taken and dropped, the callback gets B, and B's name is requested.
// With likely 0 there is no guess to make.
ActiveName active_name(GdkDisplay* display, XWindowId likely, long max_bytes,
                       const std::function<void(XWindowId)>& on_new_window) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    xcb_connection_t* connection = XGetXCBConnection(x);
    // The atoms are looked up before the requests are queued, because a first lookup waits for the
    // server and would split the batch.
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
    // Calling back before the name is requested means that a callback which starts watching the
    // window for changes leaves no gap between the name read here and the first change it hears
    // of.
    if (result.window != likely && on_new_window) on_new_window(result.window);
    if (result.window == 0) return result;
    if (result.window != likely) {
        name = property_reply(
            connection, ask_property(connection, result.window, net_wm_name, utf8, max_bytes));
    }
    auto text = utf8_text(name, utf8);
    // The fallback goes through Xlib, so an error for a window that has just vanished lands in the
    // caller's error trap and the name stays empty.
    result.name = text ? std::move(*text) : legacy_name(x, result.window, max_bytes);
    return result;
}

namespace {

// A property of four CARDINALs, as the X server holds them.
std::optional<Cardinals4> cardinals4(GdkDisplay* display, XWindowId window, const char* name) {
    const auto values = longs(display, window, name, XA_CARDINAL);
    if (values.size() < 4) return std::nullopt;
    Cardinals4 c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<std::uint32_t>(values[i]);
    return c;
}

bool compositing(GdkDisplay* display) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    const std::string manager = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x));
    return XGetSelectionOwner(x, atom(display, manager.c_str())) != None;
}

// The window's ancestor that is a child of the root: the window manager's
// frame, or the window itself where it is not reparented. Window managers
// nest a frame or two deep; the walk stops at a depth no real one reaches.
std::optional<XWindowId> top_level(Display* x, XWindowId window) {
    constexpr int max_depth = 16;
    for (int depth = 0; depth < max_depth; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, window, &root, &parent, &children, &count) == 0) return std::nullopt;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
    return std::nullopt;
}

// How far the frame window's outer edges (its border included) lie beyond
// the client window's inside. Read as the client's place inside the frame,
// which the window manager's moves leave alone, so that a move between two
// reads cannot show as a frame.
Edges frame_window_extents(Display* x, XWindowId window, const ClientGeometry& geometry) {
    const Rect& c = geometry.client;
    const auto frame = top_level(x, window);
    if (!frame) return {};
    // Not reparented: its own border is all there is.
    if (*frame == window) {
        return {.left = geometry.border,
                .top = geometry.border,
                .right = geometry.border,
                .bottom = geometry.border};
    }
    Window root = 0;
    int ignored_x = 0;
    int ignored_y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    Window child = 0;
    int inside_x = 0;
    int inside_y = 0;
    if (XGetGeometry(x, *frame, &root, &ignored_x, &ignored_y, &width, &height, &border, &depth) ==
            0 ||
        XTranslateCoordinates(x, window, *frame, 0, 0, &inside_x, &inside_y, &child) == 0) {
        return {};
    }
    const auto narrow = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int64_t left = std::int64_t{inside_x} + border;
    const std::int64_t top = std::int64_t{inside_y} + border;
    return {.left = narrow(left),
            .top = narrow(top),
            .right = narrow(std::int64_t{width} + 2 * std::int64_t{border} - left - c.width),
            .bottom = narrow(std::int64_t{height} + 2 * std::int64_t{border} - top - c.height)};
}

}  // namespace

std::optional<ClientGeometry> client_geometry(GdkDisplay* display, XWindowId window) {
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
    // Sizes and borders are 16-bit on the wire.
    return ClientGeometry{
        {root_x, root_y, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
        static_cast<std::int32_t>(border)};
}

FrameReadings frame_readings(GdkDisplay* display, XWindowId window,
                             const ClientGeometry& geometry) {
    FrameReadings r;
    r.net_frame_extents = cardinals4(display, window, "_NET_FRAME_EXTENTS");
    r.gtk_frame_extents = cardinals4(display, window, "_GTK_FRAME_EXTENTS");
    r.frame_window = frame_window_extents(gdk_x11_display_get_xdisplay(display), window, geometry);
    r.compositing = compositing(display);
    return r;
}

bool draws_shadow(GdkDisplay* display, XWindowId window) {
    return longs(display, window, "_GTK_FRAME_EXTENTS", XA_CARDINAL).size() >= 4 &&
           compositing(display);
}

void announce_shadow_again(GdkDisplay* display, XWindowId window) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    static const unsigned char nothing = 0;
    XChangeProperty(x, window, atom(display, "_GTK_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeAppend,
                    &nothing, 0);
}

std::optional<Rect> visible_rect(GdkDisplay* display, XWindowId window, const Edges& e) {
    const auto geometry = client_geometry(display, window);
    if (!geometry) return std::nullopt;
    const Rect& c = geometry->client;
    return Rect{sub(c.x, e.left), sub(c.y, e.top), add(c.width, add(e.left, e.right)),
                add(c.height, add(e.top, e.bottom))};
}

WmState wm_state(GdkDisplay* display, XWindowId window) {
    const auto horizontal = static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    const auto vertical = static_cast<long>(atom(display, "_NET_WM_STATE_MAXIMIZED_VERT"));
    const auto fullscreen = static_cast<long>(atom(display, "_NET_WM_STATE_FULLSCREEN"));
    WmState state;
    for (long item : longs(display, window, "_NET_WM_STATE", XA_ATOM)) {
        // One maximized axis is enough, so a window stretched only vertically also reads as
        // maximized.
        if (item == horizontal || item == vertical) state.maximized = true;
        if (item == fullscreen) state.fullscreen = true;
    }
    return state;
}

// Two atoms can travel in one message, so that both maximized axes change in a single step.
void request_state(GdkDisplay* display, XWindowId window, bool add_state, const char* first,
                   const char* second) {
    constexpr long remove = 0;
    // Hides the namespace-level add inside this function. The values 0 and 1 are the EWMH action
    // codes for remove and add.
    constexpr long add = 1;
    send_to_window_manager(
        display, window, "_NET_WM_STATE",
        {add_state ? add : remove, static_cast<long>(atom(display, first)),
         second != nullptr ? static_cast<long>(atom(display, second)) : 0, from_pager, 0});
}

SizeHints size_hints(GdkDisplay* display, XWindowId window) {
    XSizeHints raw{};
    long supplied = 0;
    SizeHints hints;
    if (XGetWMNormalHints(gdk_x11_display_get_xdisplay(display), window, &raw, &supplied) == 0) {
        return hints;
    }
    // Values from the client: sizes kept to what an X window can be.
    const auto size = [](int v) { return std::clamp(v, 0, 32767); };
    if ((raw.flags & PMinSize) != 0) {
        hints.min_width = size(raw.min_width);
        hints.min_height = size(raw.min_height);
    }
    if ((raw.flags & PMaxSize) != 0) {
        hints.max_width = size(raw.max_width);
        hints.max_height = size(raw.max_height);
    }
    if ((raw.flags & PResizeInc) != 0) {
        hints.width_inc = std::max(1, size(raw.width_inc));
        hints.height_inc = std::max(1, size(raw.height_inc));
    }
    if ((raw.flags & PBaseSize) != 0) {
        hints.base_width = size(raw.base_width);
        hints.base_height = size(raw.base_height);
    } else if ((raw.flags & PMinSize) != 0) {
        // ICCCM: without a base size the minimum size is the base.
        hints.base_width = hints.min_width;
        hints.base_height = hints.min_height;
    }
    if ((raw.flags & PWinGravity) != 0) hints.gravity = raw.win_gravity;
    return hints;
}

std::vector<Rect> monitors(GdkDisplay* display) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    std::vector<Rect> found;
    int event_base = 0;
    int error_base = 0;
    if (XRRQueryExtension(x, &event_base, &error_base) != 0) {
        int count = 0;
        // True asks for active monitors only. The list can be null on failure, which the loop and
        // the free below both check.
        XRRMonitorInfo* list = XRRGetMonitors(x, DefaultRootWindow(x), True, &count);
        for (int i = 0; list != nullptr && i < count; ++i) {
            found.push_back({list[i].x, list[i].y, list[i].width, list[i].height});
        }
        if (list != nullptr) XRRFreeMonitors(list);
    }
    // Guarantees at least one rectangle, so callers need not handle an empty list.
    if (found.empty()) {
        const int screen = DefaultScreen(x);
        found.push_back({0, 0, DisplayWidth(x, screen), DisplayHeight(x, screen)});
    }
    return found;
}

namespace {

// The 32-bit items of a property reply, as longs; empty for another type or
// format, or no reply.
std::vector<long> items_of(const PropertyReply& reply, Atom type) {
    if (!reply || reply->type != type || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    // The length is in bytes, four to an item.
    return std::vector<long>(values, values + (length > 0 ? length / 4 : 0));
}

// The n-th rectangle (x, y, width, height) of a list of CARDINALs.
std::optional<Rect> rect_at(const std::vector<long>& values, std::size_t n) {
    if (values.size() < 4 * (n + 1)) return std::nullopt;
    const auto item = [&](std::size_t i) { return static_cast<std::uint32_t>(values[4 * n + i]); };
    return cardinal_rect({item(0), item(1), item(2), item(3)});
}

// More monitors or clients than any desktop has; the rest is not read.
constexpr long max_rects = 64;
constexpr long max_clients = 4096;

}  // namespace

WorkAreaSources work_area_sources(GdkDisplay* display) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    xcb_connection_t* connection = XGetXCBConnection(x);
    const XWindowId root = DefaultRootWindow(x);
    const int screen = DefaultScreen(x);
    WorkAreaSources sources;
    sources.screen_width = DisplayWidth(x, screen);
    sources.screen_height = DisplayHeight(x, screen);

    const auto ask = [&](XWindowId window, const char* name, Atom type, long count) {
        return ask_property(connection, window, atom(display, name), type, count * 4);
    };
    const auto desktop_cookie = ask(root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, 1);
    const auto clients_cookie = ask(root, "_NET_CLIENT_LIST", XA_WINDOW, max_clients);
    const auto workarea_cookie = ask(root, "_NET_WORKAREA", XA_CARDINAL, 4 * max_rects);
    const auto tree_cookie = xcb_query_tree(connection, static_cast<xcb_window_t>(root));
    const auto desktop_items = items_of(property_reply(connection, desktop_cookie), XA_CARDINAL);
    const PropertyReply clients_reply = property_reply(connection, clients_cookie);
    const auto workareas = items_of(property_reply(connection, workarea_cookie), XA_CARDINAL);

    // Desktop numbers past the published work areas are not real ones.
    const long desktop =
        desktop_items.empty() ? 0 : std::clamp<long>(desktop_items[0], 0, max_rects - 1);
    sources.net_workarea = rect_at(workareas, static_cast<std::size_t>(desktop));
    const std::string gtk_name = "_GTK_WORKAREAS_D" + std::to_string(desktop);
    const auto gtk_items = items_of(
        property_reply(connection, ask(root, gtk_name.c_str(), XA_CARDINAL, 4 * max_rects)),
        XA_CARDINAL);
    if (!gtk_items.empty()) {
        sources.gtk_workareas.emplace();
        for (std::size_t n = 0; auto r = rect_at(gtk_items, n); ++n) {
            sources.gtk_workareas->push_back(*r);
        }
    }

    // The docks: the windows the window manager lists, and those on the
    // root itself, where a window manager that lists no docks (bspwm,
    // herbstluftwm) or nothing at all (pekwm, xmonad) leaves them.
    const bool listed = clients_reply && clients_reply->type == XA_WINDOW;
    std::vector<long> windows = items_of(clients_reply, XA_WINDOW);
    xcb_generic_error_t* error = nullptr;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, tree_cookie, &error)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        windows.insert(windows.end(), children, children + std::max(count, 0));
        std::free(tree);
    }
    std::free(error);
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    if (windows.size() > static_cast<std::size_t>(max_clients)) windows.resize(max_clients);
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (const long client : windows) {
        const auto window = static_cast<XWindowId>(client);
        cookies.emplace_back(ask(window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL, 12),
                             ask(window, "_NET_WM_STRUT", XA_CARDINAL, 4));
    }
    for (const auto& [partial_cookie, full_cookie] : cookies) {
        const auto partial = items_of(property_reply(connection, partial_cookie), XA_CARDINAL);
        const auto full = items_of(property_reply(connection, full_cookie), XA_CARDINAL);
        std::optional<Strut> strut = strut_from_partial(partial);
        if (!strut) strut = strut_from_full(full, sources.screen_width, sources.screen_height);
        if (strut) sources.struts.push_back(*strut);
    }
    sources.docks_known = listed || !sources.struts.empty();
    return sources;
}

bool advertises(GdkDisplay* display, const char* name) {
    // More atoms than any window manager lists; the rest is not read.
    constexpr long max_atoms = 1024;
    Display* x = gdk_x11_display_get_xdisplay(display);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(x, DefaultRootWindow(x), atom(display, "_NET_SUPPORTED"), 0, max_atoms,
                           False, XA_ATOM, &actual, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (actual == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, atom(display, name)) != atoms + count;
        }
        XFree(data);
    }
    return found;
}

void request_move_resize(GdkDisplay* display, XWindowId window, const MoveResize& request) {
    constexpr long north_west_gravity = NorthWestGravity;
    // Bits 8 to 11 declare that x, y, width and height are all given; a field without its bit
    // would be ignored. Together with the gravity in the low byte and the source from bit 12 the
    // first word is 0x2F01.
    constexpr long x_y_width_height = 0xFL << 8;
    send_to_window_manager(display, window, "_NET_MOVERESIZE_WINDOW",
                           {north_west_gravity | x_y_width_height | (from_pager << 12), request.x,
                            request.y, request.client_width, request.client_height});
}

void request_configure(GdkDisplay* display, XWindowId window, const Rect& request) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    // X takes sizes of 1 ... 65535 only; the plan never asks for less than 1.
    const auto size = [](std::int32_t v) { return static_cast<unsigned>(std::clamp(v, 1, 65535)); };
    XMoveResizeWindow(x, window, request.x, request.y, size(request.width), size(request.height));
    XFlush(x);
}

}  // namespace qm::x11
