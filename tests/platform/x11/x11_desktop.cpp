// See x11_desktop.h. X errors on this connection (a window that has just
// vanished) are ignored by a handler of our own: the checks then see "no such
// window" as an empty answer instead of the process ending. Xlib has one
// handler per process, so errors of every other connection (GDK's, with its
// error traps) go on to the handler that was there before.
#include "x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "x_property.h"

namespace qm::test {
namespace {

// Set and cleared by XDesktop together with previous_handler. Both are shared by the whole
// process, so only one XDesktop may live at a time: a second one would save ignore_own_x_errors as
// its own previous handler, and an error on the first connection would then call itself without
// end.
Display* own_display = nullptr;
XErrorHandler previous_handler = nullptr;

// Xlib ignores the value returned here. What counts is that the handler returns at all, since
// Xlib's default handler ends the process.
int ignore_own_x_errors(Display* display, XErrorEvent* error) {
    if (display == own_display || previous_handler == nullptr) return 0;
    return previous_handler(display, error);
}

}  // namespace

// Runs step before each check, so even a zero timeout gives one step and one look at done. The
// deadline is tested after done, so a condition that came true during the last sleep still counts
// as success. An empty step is allowed; an empty done is not.
bool wait_until(const std::function<bool()>& done, const std::function<void()>& step,
                std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (step) step();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// own_display is set before the handler goes in, so the handler knows this connection from its
// first call. When the display can't be opened the throw comes before any global is touched, which
// leaves nothing to undo.
XDesktop::XDesktop() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error("no X display (DISPLAY unset?)");
    root_ = DefaultRootWindow(display_);
    own_display = display_;
    previous_handler = XSetErrorHandler(ignore_own_x_errors);
}

// Closing the connection also makes the server destroy the windows created through it, so leftover
// test windows and time_window_ need no cleanup of their own.
XDesktop::~XDesktop() {
    XSetErrorHandler(previous_handler);
    own_display = nullptr;
    XCloseDisplay(display_);
}

// False makes the server create an atom it doesn't know yet, so asking for a property nobody has
// set still yields a usable atom and the read simply finds nothing.
Atom XDesktop::atom(const char* name) {
    return XInternAtom(display_, name, False);
}

// Without a title neither name property is set, which gives a nameless window. Width and height
// must be above zero, as the server refuses an empty window.
Window XDesktop::create_window(const std::optional<std::string>& title, int x, int y, int width,
                               int height, bool fixed) {
    const int screen = DefaultScreen(display_);
    Window window = XCreateSimpleWindow(display_, root_, x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0,
                                        BlackPixel(display_, screen), WhitePixel(display_, screen));
    if (title) set_name(window, *title);
    // A position of our own choosing, so that the window starts off its
    // targets and every snap has to move it.
    XSizeHints hints{};
    // The hints have to be in place before the window is mapped, because that is when a window
    // manager reads them to choose the position.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    if (fixed) {
        // Equal minimum and maximum sizes are how a client says that it can't be resized;
        // size_limits reads the same fields back.
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = width;
        hints.min_height = hints.max_height = height;
    }
    XSetWMNormalHints(display_, window, &hints);
    XMapWindow(display_, window);
    // XSync only makes sure the server has handled the requests. The window manager acts on the
    // mapping in its own time, so a caller that needs the window managed has to poll for it, for
    // example with wait_until.
    XSync(display_, False);
    return window;
}

// Writes the same UTF-8 bytes to both properties, with an explicit length, so no terminator is
// stored. It flushes without waiting for the server to handle the change.
void XDesktop::set_name(Window window, const std::string& name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const int length = static_cast<int>(name.size());
    XChangeProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    bytes, length);
    XChangeProperty(display_, window, XA_WM_NAME, atom("UTF8_STRING"), 8, PropModeReplace, bytes,
                    length);
    XFlush(display_);
}

// Looks at _NET_WM_NAME only; find_client adds the fallback to WM_NAME.
std::optional<std::string> XDesktop::name(Window window) {
    return read_property8(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
}

Window XDesktop::create_top_dock(int height) {
    return create_monitor_dock(screen_area(), height);
}

// The monitor's right edge is exclusive, hence the -1 in the strut's end. For a monitor from x
// 1920 to 3840 with its top at 200 and a dock 30 high, the top strut is 230 and runs from 1920 to
// 3839.
Window XDesktop::create_monitor_dock(const WorkArea& monitor, int height) {
    const int screen = DefaultScreen(display_);
    const int width = monitor.right - monitor.left;
    Window dock =
        XCreateSimpleWindow(display_, root_, monitor.left, monitor.top,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            BlackPixel(display_, screen), BlackPixel(display_, screen));
    // The type and the struts are set before mapping, so that the window manager sees a dock from
    // the start and not a normal window to decorate and place.
    Atom dock_type = atom("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(display_, dock, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dock_type), 1);
    // left, right, top, bottom, then the start and end of each strut. Struts
    // are measured from the screen's edges: a monitor below the top of the
    // screen reserves its own offset too.
    long partial[12] = {0, 0, monitor.top + height, 0, 0, 0, 0, 0, monitor.left, monitor.right - 1,
                        0, 0};
    // Format 32 makes Xlib read an array of C longs, even where a long has 64 bits, so partial
    // must not become an array of int.
    XChangeProperty(display_, dock, atom("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(partial), 12);
    // The older form too, for window managers that read only that (fluxbox).
    XChangeProperty(display_, dock, atom("_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(partial), 4);
    XMapWindow(display_, dock);
    XSync(display_, False);
    return dock;
}

// A window that is already gone only raises an error that our handler swallows.
void XDesktop::destroy_window(Window window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

// Asks the window manager to activate the window instead of setting the focus directly. The answer
// comes later, if at all, so callers have to watch active_window for the result.
void XDesktop::request_activation(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager, which the WM obeys
    // The server's time now: metacity holds a request without one to its
    // focus-stealing rules.
    event.xclient.data.l[1] = static_cast<long>(server_time());
    // The message names the target window but goes to the root with these two masks, because that
    // is where a window manager listens for such requests.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

Time XDesktop::server_time() {
    // A property change on a window of our own comes back with the server's
    // time stamp.
    if (time_window_ == 0) {
        // Made on first use and kept for later calls. It is never mapped. PropertyChangeMask must
        // be selected before the property is changed, or the wait below would never end.
        time_window_ = XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display_, time_window_, PropertyChangeMask);
    }
    const Atom stamp = atom("_QM_TIME_STAMP");
    // Replacing the property with zero elements still produces a PropertyNotify event, so no data
    // is needed.
    XChangeProperty(display_, time_window_, stamp, XA_CARDINAL, 32, PropModeReplace, nullptr, 0);
    XEvent event;
    // Flushes the request and blocks until the event arrives, leaving events of other windows in
    // the queue. Each call causes one such event and takes it out again, so the time is never a
    // stale one from an earlier call.
    XWindowEvent(display_, time_window_, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// Changes only what readers of the property are told. The focus itself doesn't move, and the
// window manager may write its own value again at any time.
void XDesktop::overwrite_active_window(Window window) {
    XChangeProperty(display_, root_, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&window), 1);
    XSync(display_, False);
}

// Turns a missing answer into an empty vector, so callers have just one case to test. Values come
// back unsigned, and callers that need signed numbers cast them.
std::vector<unsigned long> XDesktop::cardinals(Window window, const char* property, Atom type) {
    return read_property32(display_, window, atom(property), type, 1024)
        .value_or(std::vector<unsigned long>{});
}

// A window manager may either leave the property out or write None when nothing is active; both
// become nullopt.
std::optional<Window> XDesktop::active_window() {
    const auto values = cardinals(root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (values.empty() || values[0] == None) return std::nullopt;
    return values[0];
}

// Prefers the window manager's own list and searches the window tree only when that list is empty
// or absent.
std::vector<unsigned long> XDesktop::clients() {
    auto listed = cardinals(root_, "_NET_CLIENT_LIST", XA_WINDOW);
    if (!listed.empty()) return listed;
    // ICCCM: a window manager puts WM_STATE on every client window it
    // manages, inside its frame or not.
    std::vector<unsigned long> found;
    const Atom wm_state = atom("WM_STATE");
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(Window, int)> walk = [&](Window window, int depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // A window that vanished during the walk is skipped together with its subtree.
        if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return;
        for (unsigned i = 0; i < count; ++i) {
            // A client found here isn't searched further, so its inner windows never show up as
            // clients. The depth limit lets the walk look at windows up to four levels below the
            // root.
            if (!read_property32(display_, children[i], wm_state, wm_state, 2)
                     .value_or(std::vector<unsigned long>{})
                     .empty()) {
                found.push_back(children[i]);
            } else if (depth < 3) {
                walk(children[i], depth + 1);
            }
        }
        if (children != nullptr) XFree(children);
    };
    walk(root_, 0);
    return found;
}

bool XDesktop::supports(const char* atom_name) {
    const Atom wanted = atom(atom_name);
    for (unsigned long a : cardinals(root_, "_NET_SUPPORTED", XA_ATOM)) {
        if (a == wanted) return true;
    }
    return false;
}

// Returns the first match in the order of clients(). The title must match exactly.
std::optional<Window> XDesktop::find_client(const std::string& title) {
    for (unsigned long client : clients()) {
        // A UTF-8 title is _NET_WM_NAME's alone: WM_NAME then holds it in
        // the locale's or compound text. xterm names itself in WM_NAME only.
        if (name(client) == title) return client;
        char* name = nullptr;
        // A client without WM_NAME, or one that has just gone, is passed over and the search goes
        // on.
        if (XFetchName(display_, client, &name) == 0 || name == nullptr) continue;
        const bool match = title == name;
        XFree(name);
        if (match) return client;
    }
    return std::nullopt;
}

// Compares with the class part of WM_CLASS, case included, and passes over windows that are
// transient for another, so a dialog isn't taken for its application's main window.
std::optional<Window> XDesktop::find_client_of_class(const std::string& res_class) {
    for (unsigned long client : clients()) {
        XClassHint hint{};
        if (XGetClassHint(display_, client, &hint) == 0) continue;
        const bool match = hint.res_class != nullptr && res_class == hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        Window owner = 0;
        if (match && XGetTransientForHint(display_, client, &owner) == 0) return client;
    }
    return std::nullopt;
}

// Relies on the client having published its process id; clients without _NET_WM_PID are never
// matched.
std::optional<Window> XDesktop::find_client_of(long pid) {
    for (unsigned long client : clients()) {
        const auto owner = cardinals(client, "_NET_WM_PID", XA_CARDINAL);
        if (!owner.empty() && static_cast<long>(owner[0]) == pid) return client;
    }
    return std::nullopt;
}

// Takes the client area in root coordinates, grows it by the decorations and shrinks it by any
// client-drawn shadow. A client of 800x600 at (105, 130) with extents 5, 5, 30, 5 gives a
// rectangle at (100, 100) of 810x635. A vanished window gives nullopt.
std::optional<SnapRect> XDesktop::visible_rect(Window window) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return std::nullopt;
    }
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    // XGetGeometry reports a position relative to the parent, which may be a decoration frame, so
    // the place on the root has to be asked for separately.
    if (XTranslateCoordinates(display_, window, root_, 0, 0, &root_x, &root_y, &child) == 0) {
        return std::nullopt;
    }
    // left, right, top, bottom: what the window manager says its
    // decorations are, else what its frame window (the window's ancestor
    // just below the root, border included) shows of them.
    auto frame = cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (frame.size() < 4) {
        const SnapRect outer = outer_frame(window);
        // With an outer frame at (100, 100) of 810x635 around that same client, right is 100 + 810
        // - 105 - 800 = 5 and bottom is 100 + 635 - 130 - 600 = 5.
        frame = {
            static_cast<unsigned long>(root_x - outer.x),
            static_cast<unsigned long>(outer.x + outer.width - root_x - static_cast<int>(width)),
            static_cast<unsigned long>(root_y - outer.y),
            static_cast<unsigned long>(outer.y + outer.height - root_y - static_cast<int>(height))};
    }
    // A client-drawn shadow is see-through only where a compositor runs.
    auto shadow = compositing() ? cardinals(window, "_GTK_FRAME_EXTENTS", XA_CARDINAL)
                                : std::vector<unsigned long>{};
    // Windows without the property get four zeros, so the indexing below is always in range.
    shadow.resize(4, 0);
    // Both values are cast before the subtraction, because a shadow is often larger than the frame
    // and the result must be able to go negative. With no frame and a shadow of 20 the edge is
    // -20, which moves the rectangle inwards.
    const auto edge = [&](std::size_t i) {
        return static_cast<int>(frame[i]) - static_cast<int>(shadow[i]);
    };
    const int left = edge(0);
    const int right = edge(1);
    const int top = edge(2);
    const int bottom = edge(3);
    return SnapRect{root_x - left, root_y - top, static_cast<int>(width) + left + right,
                    static_cast<int>(height) + top + bottom};
}

// Climbs from the window to its ancestor directly below the root; a window that was never
// reparented is its own outer frame. If a query fails on the way, the last window reached is used.
SnapRect XDesktop::outer_frame(Window window) {
    Window top = window;
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, top, &root, &parent, &children, &count) == 0) break;
        if (children != nullptr) XFree(children);
        if (parent == root_ || parent == 0) break;
        top = parent;
    }
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, top, &a) == 0) return {};
    // The position is relative to the root and already marks the border's outer corner, but width
    // and height leave the border out, so it is added twice: 800 wide with a border of 1 makes
    // 802.
    return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

// A compositing manager announces itself by owning a selection named after its screen,
// _NET_WM_CM_S0 for screen 0.
bool XDesktop::compositing() {
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
    return XGetSelectionOwner(display_, atom(selection.c_str())) != None;
}

// The client area alone, without border or decorations; {0, 0} stands for a window that is gone.
std::pair<int, int> XDesktop::client_size(Window window) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return {0, 0};
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

// Sorted, so that callers can compare lists without depending on the order in which the window
// manager wrote the states.
std::vector<std::string> XDesktop::net_wm_state(Window window) {
    std::vector<std::string> names;
    for (unsigned long value : cardinals(window, "_NET_WM_STATE", XA_ATOM)) {
        char* name = XGetAtomName(display_, static_cast<Atom>(value));
        if (name == nullptr) continue;
        names.emplace_back(name);
        XFree(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Maximized in one direction only doesn't count. Both tests use one reading of the property, so
// they can't mix two moments.
bool XDesktop::maximized(Window window) {
    const auto state = net_wm_state(window);
    const auto has = [&](std::string_view name) {
        return std::find(state.begin(), state.end(), name) != state.end();
    };
    return has("_NET_WM_STATE_MAXIMIZED_HORZ") && has("_NET_WM_STATE_MAXIMIZED_VERT");
}

bool XDesktop::fullscreen(Window window) {
    const auto state = net_wm_state(window);
    return std::find(state.begin(), state.end(), "_NET_WM_STATE_FULLSCREEN") != state.end();
}

// Two states can travel in one message, so that a pair such as horizontal and vertical maximizing
// is requested together. As with activation, the window manager applies it later.
void XDesktop::request_state(Window window, bool add, const char* first, const char* second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(atom(first));
    event.xclient.data.l[2] = second != nullptr ? static_cast<long>(atom(second)) : 0;
    event.xclient.data.l[3] = 2;  // source: a pager
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

// Leaving width or height at zero or below makes this a pure move: the size bits stay unset, so
// the size fields don't count.
void XDesktop::request_move(Window window, int x, int y, int width, int height) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_MOVERESIZE_WINDOW");
    event.xclient.format = 32;
    // North-west gravity, x and y (and the size when given), from a pager.
    const long fields = width > 0 && height > 0 ? 0xFL : 0x3L;
    // Gravity sits in the low byte, the field bits start at bit 8 and the source at bit 12. A move
    // with a size gives 0x2F01, a move alone 0x2301.
    event.xclient.data.l[0] = NorthWestGravity | (fields << 8) | (2L << 12);
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    event.xclient.data.l[3] = width;
    event.xclient.data.l[4] = height;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

// A hint of zero or less is raised to 1, so callers can divide by the increments.
SizeIncrements XDesktop::size_increments(Window window) {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0 ||
        (hints.flags & PResizeInc) == 0) {
        return {};
    }
    return {std::max(hints.width_inc, 1), std::max(hints.height_inc, 1)};
}

XDesktop::SizeLimits XDesktop::size_limits(Window window) {
    XSizeHints hints{};
    long supplied = 0;
    SizeLimits limits;
    if (XGetWMNormalHints(display_, window, &hints, &supplied) == 0) return limits;
    // The fields mean something only when their flag is set; otherwise the defaults of SizeLimits
    // stand.
    if ((hints.flags & PMinSize) != 0) {
        limits.min_width = hints.min_width;
        limits.min_height = hints.min_height;
    }
    if ((hints.flags & PMaxSize) != 0) {
        limits.max_width = hints.max_width;
        limits.max_height = hints.max_height;
    }
    return limits;
}

// _NET_WORKAREA holds x, y, width and height for each desktop in turn. Desktop 1 starts at index
// 4, and 0, 30, 1920, 1050 there becomes the edges 0, 30, 1920, 1080. Without a current desktop
// the first entry is used, and a list too short for the desktop falls back to the whole screen.
WorkArea XDesktop::work_area() {
    const auto desktop = cardinals(root_, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const auto areas = cardinals(root_, "_NET_WORKAREA", XA_CARDINAL);
    const std::size_t at = 4 * (desktop.empty() ? 0 : desktop[0]);
    if (areas.size() < at + 4) return screen_area();
    const auto x = static_cast<int>(areas[at]);
    const auto y = static_cast<int>(areas[at + 1]);
    return {x, y, x + static_cast<int>(areas[at + 2]), y + static_cast<int>(areas[at + 3])};
}

// Spans all monitors of the X screen, not just one.
WorkArea XDesktop::screen_area() {
    const int screen = DefaultScreen(display_);
    return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

// Puts the primary monitor first and keeps the server's order for the others: A, B (primary), C
// comes back as B, A, C. The list is empty when the query fails, so check before taking the first
// element.
std::vector<WorkArea> XDesktop::monitors() {
    std::vector<WorkArea> result;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display_, root_, True, &count);
    if (info == nullptr) return result;
    for (int i = 0; i < count; ++i) {
        const WorkArea area{info[i].x, info[i].y, info[i].x + info[i].width,
                            info[i].y + info[i].height};
        if (info[i].primary) {
            result.insert(result.begin(), area);
        } else {
            result.push_back(area);
        }
    }
    XRRFreeMonitors(info);
    return result;
}

}  // namespace qm::test
