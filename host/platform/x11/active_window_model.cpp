// See active_window_model.h.
//
// Which events count: every event carries the serial of the last request of
// ours the server had handled when it made the event. One made before the
// server handled the first request of the last read has a serial below it,
// and that read saw its change already; only the others mark the answer
// stale. (Xlib may know of fewer of our requests than XCB has sent, which
// only makes the mark come more often, never less.)
#include "active_window_model.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstdio>

#include "window_title.h"

namespace qm::x11 {
namespace {

constexpr long followed_events = PropertyChangeMask | StructureNotifyMask;

// Enough for any title the page can show and the character after it, which
// tells the engine that the title goes on.
constexpr long title_bytes = static_cast<long>(title_read_limit);

Atom atom(GdkDisplay* display, const char* name) {
    return gdk_x11_get_xatom_by_name_for_display(display, name);
}

}  // namespace

ActiveWindowModel::ActiveWindowModel(GdkDisplay* display)
    : display_(display),
      xdisplay_(gdk_x11_display_get_xdisplay(display)),
      active_atom_(atom(display, "_NET_ACTIVE_WINDOW")),
      net_wm_name_atom_(atom(display, "_NET_WM_NAME")),
      wm_name_atom_(XA_WM_NAME) {
    Display* x = gdk_x11_display_get_xdisplay(display_);
    root_ = DefaultRootWindow(x);
    {
        ErrorTrap trap(display_);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x, root_, &attributes) != 0) {
            root_added_ = PropertyChangeMask & ~attributes.your_event_mask;
            if (root_added_ != 0) XSelectInput(x, root_, attributes.your_event_mask | root_added_);
            hears_root_ = true;
        }
    }
    gdk_window_add_filter(nullptr, &ActiveWindowModel::on_event, this);
    if (!hears_root_) {
        std::fprintf(stderr,
                     "quiltmark: the X server's changes of the active window cannot be heard; "
                     "asking at every poll instead\n");
    }
}

ActiveWindowModel::~ActiveWindowModel() {
    gdk_window_remove_filter(nullptr, &ActiveWindowModel::on_event, this);
    ErrorTrap trap(display_);
    unfollow();
    if (root_added_ != 0) remove_added(root_, root_added_);
}

const ActiveName& ActiveWindowModel::current() {
    if (!stale_ && hears_root_ && !change_queued()) return answer_;
    ErrorTrap trap(display_);
    stale_ = false;
    read_from_ = NextRequest(gdk_x11_display_get_xdisplay(display_));
    answer_ = active_name(display_, answer_.window, title_bytes,
                          [this](XWindowId window) { follow(window); });
    return answer_;
}

GdkFilterReturn ActiveWindowModel::on_event(GdkXEvent* event, GdkEvent*, gpointer self) {
    auto& model = *static_cast<ActiveWindowModel*>(self);
    if (!model.stale_ && model.tells_change(*static_cast<const XEvent*>(event))) {
        model.stale_ = true;
    }
    return GDK_FILTER_CONTINUE;
}

// Called by Xlib with its lock held too: no Xlib calls in here.
bool ActiveWindowModel::tells_change(const XEvent& event) const {
    if (event.xany.serial < read_from_) return false;
    if (event.type == PropertyNotify) {
        const XPropertyEvent& property = event.xproperty;
        if (property.window == root_) return property.atom == active_atom_;
        return property.window == followed_ && followed_ != 0 &&
               (property.atom == net_wm_name_atom_ || property.atom == wm_name_atom_);
    }
    if (event.type == DestroyNotify) {
        return followed_ != 0 && event.xdestroywindow.window == followed_;
    }
    return false;
}

// What the socket holds goes into Xlib's queue, which is then looked
// through without taking anything: GDK's event source still gets every
// event, in order. Neither step is a request.
bool ActiveWindowModel::change_queued() {
    Display* x = xdisplay_;
    if (XEventsQueued(x, QueuedAfterReading) == 0) return false;
    struct Scan {
        const ActiveWindowModel* model;
        bool found;
    } scan{this, false};
    const auto look = [](Display*, XEvent* event, XPointer raw) -> Bool {
        auto& s = *reinterpret_cast<Scan*>(raw);
        s.found = s.found || s.model->tells_change(*event);
        return False;
    };
    XEvent unused;
    XCheckIfEvent(x, &unused, look, reinterpret_cast<XPointer>(&scan));
    return scan.found;
}

// A foreign window has nothing selected by this connection but what the
// model selects (a snap's WindowWatch puts back what it found); one of GDK's
// own windows keeps GDK's selection, and only the missing bits are added.
void ActiveWindowModel::follow(XWindowId window) {
    unfollow();
    if (window == 0) return;
    Display* x = gdk_x11_display_get_xdisplay(display_);
    followed_ = window;
    gdk_window_ = gdk_x11_window_lookup_for_display(display_, window) != nullptr;
    if (!gdk_window_) {
        added_ = followed_events;
        XSelectInput(x, window, added_);
        return;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, window, &attributes) == 0) return;
    added_ = followed_events & ~attributes.your_event_mask;
    if (added_ != 0) XSelectInput(x, window, attributes.your_event_mask | added_);
}

void ActiveWindowModel::unfollow() {
    if (followed_ != 0 && added_ != 0) {
        if (gdk_window_) {
            remove_added(followed_, added_);
        } else {
            XSelectInput(gdk_x11_display_get_xdisplay(display_), followed_, NoEventMask);
        }
    }
    followed_ = 0;
    added_ = 0;
}

void ActiveWindowModel::remove_added(XWindowId window, long added) {
    Display* x = gdk_x11_display_get_xdisplay(display_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, window, &attributes) == 0) return;
    XSelectInput(x, window, attributes.your_event_mask & ~added);
}

}  // namespace qm::x11
