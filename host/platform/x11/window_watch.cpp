// See window_watch.h. The connection is GDK's, read by Xlib: events for the
// watched window are taken from Xlib's queue with XCheckIfEvent, and while
// none is queued the watch reads what the socket holds and then sleeps in
// poll() on it, for at most the time left. Every call runs inside the X11
// window control's error trap, so a window that vanishes meanwhile only
// makes done() false until the limit.
#include "window_watch.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <poll.h>

#include <algorithm>

namespace qm::x11 {
namespace {

constexpr long watched_events = StructureNotifyMask | PropertyChangeMask;

struct Filter {
    XWindowId window;
    Atom state;
    Atom net_extents;
    Atom gtk_extents;
};

// Called by Xlib with its lock held: no Xlib calls in here.
Bool is_watched(Display*, XEvent* event, XPointer raw) {
    const auto& f = *reinterpret_cast<const Filter*>(raw);
    if (event->type == ConfigureNotify) return event->xconfigure.window == f.window;
    if (event->type == PropertyNotify && event->xproperty.window == f.window) {
        const Atom a = event->xproperty.atom;
        return a == f.state || a == f.net_extents || a == f.gtk_extents;
    }
    return False;
}

Atom atom(GdkDisplay* display, const char* name) {
    return gdk_x11_get_xatom_by_name_for_display(display, name);
}

}  // namespace

WindowWatch::WindowWatch(GdkDisplay* display, XWindowId window)
    : display_(display), window_(window) {
    Display* x = gdk_x11_display_get_xdisplay(display_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, window_, &attributes) == 0) return;
    previous_mask_ = attributes.your_event_mask;
    XSelectInput(x, window_, previous_mask_ | watched_events);
    selected_ = true;
}

WindowWatch::~WindowWatch() {
    if (selected_) XSelectInput(gdk_x11_display_get_xdisplay(display_), window_, previous_mask_);
}

bool WindowWatch::next_events(std::chrono::milliseconds timeout) {
    Display* x = gdk_x11_display_get_xdisplay(display_);
    Filter filter{window_, atom(display_, "_NET_WM_STATE"), atom(display_, "_NET_FRAME_EXTENTS"),
                  atom(display_, "_GTK_FRAME_EXTENTS")};
    const auto take = [&] {
        XEvent event;
        bool any = false;
        while (XCheckIfEvent(x, &event, &is_watched, reinterpret_cast<XPointer>(&filter))) {
            any = true;
        }
        return any;
    };
    XFlush(x);
    if (take()) return true;
    // Whatever the socket already holds goes into the queue; if none of it is
    // ours, sleep until more arrives.
    XEventsQueued(x, QueuedAfterReading);
    if (take()) return true;
    if (timeout.count() <= 0) return false;
    pollfd fd{ConnectionNumber(x), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(timeout.count(), 1000)));
    XEventsQueued(x, QueuedAfterReading);
    return take();
}

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds until(Clock::time_point deadline) {
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

bool WindowWatch::wait(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (until(deadline).count() <= 0) return false;
        next_events(until(deadline));
    }
}

bool WindowWatch::wait_settled(const std::function<bool()>& done, std::chrono::milliseconds quiet,
                               std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    if (!wait(done, limit)) return false;
    auto quiet_until = Clock::now() + quiet;
    while (Clock::now() < std::min(quiet_until, deadline)) {
        if (next_events(until(std::min(quiet_until, deadline)))) quiet_until = Clock::now() + quiet;
    }
    return done();
}

bool WindowWatch::wait_unless_quiet(const std::function<bool()>& done,
                                    std::chrono::milliseconds quiet,
                                    std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    auto quiet_until = Clock::now() + quiet;
    for (;;) {
        if (done()) return true;
        const auto until_either = std::min(quiet_until, deadline);
        if (until(until_either).count() <= 0) return false;
        if (next_events(until(until_either))) quiet_until = Clock::now() + quiet;
    }
}

}  // namespace qm::x11
