// Title read and snap on X11. The snap's steps are run_snap_steps
// (snap_steps.h), as on Windows; X11Desktop answers them: the active window,
// the window manager's maximize, the work area of the window's monitor, and
// the window's visible frame put there by the window manager.
//
// X11 differences, fenced here:
//  - The "foreground window" is the window manager's active window
//    (_NET_ACTIVE_WINDOW). A snap reads it from the X server (x_window.h says
//    why not through libwnck's cache); the title is answered from what the
//    server last said about it (active_window_model.h), which a poll checks
//    without a request.
//  - The window is already the active one (it was taken as such), so there
//    is no activation step; the window manager keeps its active window raised.
//  - The title is the window's own name property (_NET_WM_NAME or WM_NAME),
//    not a name the window manager shows for it ("Unnamed Window").
//  - The region is filled by the window's visible frame: the window
//    manager's decorations included (published, else its frame window's
//    edges), a client's see-through shadow (_GTK_FRAME_EXTENTS under a
//    compositor) left out, so that two windows side by side show the gap as
//    visible pixels, as on the Wayland desktops. (Windows keeps the outer
//    rectangle.) Without a compositor those pixels are painted, and count.
//  - The work area is the monitor's own, computed as the window manager
//    computes it for its Maximize (work_area.h), in device pixels from
//    RandR; GDK's answers apply the whole screen's work area to the primary
//    monitor only and are rounded by GDK_SCALE.
//  - What other clients publish (frame extents, size hints, work areas) is
//    judged before it is used (frame_placement.h, work_area.h): what no real
//    window could have is passed over for the plain rule.
//  - Window managers ignore move/resize requests for maximized and
//    fullscreen windows, so such a window leaves those states first, one at
//    a time: the placement goes right behind that request (a window manager
//    takes them in order) and is then checked, event-driven and bounded
//    (WindowWatch), until the window has been quiet. A maximize waits until
//    the window manager has applied it, so that a snap right after it finds
//    the window maximized and takes it out again.
//  - Window managers take a placement in different ways (placement_ways, a
//    table): _NET_MOVERESIZE_WINDOW where advertised, a plain
//    ConfigureRequest where not, or where the first did not move the window
//    (fvwm3, for a window of fixed size). Some read the request's corner
//    their own way (the client's corner, whatever its gravity): a window
//    that landed the right size elsewhere is asked again, shifted by as
//    much. One that moves under no request at all (a tiling window manager)
//    keeps it where it is, in the state it had.
//  - Sizes the client's hints forbid are rounded here (whole size
//    increments: never larger than the region, whether or not the window
//    manager rounds) or kept (a fixed or minimum size larger than the
//    region: at its top-left, moved back into the work area).
//  - marco learns GTK 4's shadow only when told it again; a window with a
//    shadow is, before each placement (x_window.h's announce_shadow_again).
//  - The window can disappear between any two requests. Xlib's default error
//    handler would end the process on the BadWindow that follows; every call
//    runs under GDK's error trap instead, and the error is dropped like a
//    failed SetWindowPos.
#include "x11_window_control.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "active_window_model.h"
#include "frame_placement.h"
#include "nearest_monitor.h"
#include "placement_attempt.h"
#include "snap_steps.h"
#include "window_watch.h"
#include "work_area.h"
#include "x_window.h"

namespace qm::x11 {
namespace {

// How long a snap waits for the window manager to act on one request. A
// window manager answers within a few milliseconds; the limit only matters
// for one that ignores the request, and bounds what that costs the panel.
constexpr std::chrono::milliseconds wm_limit{100};
// How long a window manager that leaves a state in several steps stays quiet
// after its last one.
constexpr std::chrono::milliseconds settle_quiet{8};
// Requests one placement may send: a second way, a corner read another way,
// frames that changed meanwhile, a window manager that leaves a state in
// several steps.
constexpr int max_requests = 5;

// The monitor the window is on, and its work area. A window that is gone
// still gets a monitor (the nearest to the origin), as MonitorFromWindow
// with "nearest" does.
struct MonitorArea {
    Rect monitor;
    WorkArea area;
};
MonitorArea monitor_area_for(GdkDisplay* display, const Rect& window) {
    const std::vector<Rect> screens = monitors(display);
    const auto index = nearest_monitor(screens, window).value_or(0);
    return {screens[index], monitor_work_area(screens[index], work_area_sources(display))};
}

// The window as a placement reads it, judged for its monitor; nullopt when
// it is gone.
std::optional<WindowReading> read_window(GdkDisplay* display, XWindowId window,
                                         const Rect& monitor) {
    const auto geometry = client_geometry(display, window);
    if (!geometry) return std::nullopt;
    const FrameReadings readings = frame_readings(display, window, *geometry);
    const Frames frames = judge_frames(readings, geometry->client, monitor);
    const Edges e = frames.visible();
    const Rect& c = geometry->client;
    return WindowReading{readings, frames,
                         Rect{wrapping_sub(c.x, e.left), wrapping_sub(c.y, e.top),
                              wrapping_add(c.width, wrapping_add(e.left, e.right)),
                              wrapping_add(c.height, wrapping_add(e.top, e.bottom))},
                         geometry->border};
}

// The placement requests this window manager advertises, in the order of
// placement_ways; the last one is there on every window manager.
std::vector<PlacementRequest> advertised_ways(GdkDisplay* display) {
    std::vector<PlacementRequest> ways;
    for (const PlacementWay& way : placement_ways) {
        if (way.advertised_by == nullptr || advertises(display, way.advertised_by)) {
            ways.push_back(way.request);
        }
    }
    return ways;
}

// One snap on the active window.
class X11Desktop final : public Desktop {
  public:
    explicit X11Desktop(GdkDisplay* display) : display_(display) {}

    // A window no window manager manages (override-redirect: a menu, a
    // tooltip, named active by any client) is not snapped: a ConfigureRequest
    // would move it directly, past the window manager.
    bool take_foreground_window() override {
        window_ = active_window(display_);
        if (window_ == 0) return false;
        XWindowAttributes a{};
        return XGetWindowAttributes(gdk_x11_display_get_xdisplay(display_), window_, &a) != 0 &&
               a.override_redirect == False;
    }

    // A fullscreen window leaves fullscreen for it. The snap returns once the
    // window manager has the window maximized, so that the next snap finds
    // it so.
    void maximize() override {
        WindowWatch watch(display_, window_);
        if (wm_state(display_, window_).fullscreen) leave_fullscreen(watch);
        request_state(display_, window_, true, "_NET_WM_STATE_MAXIMIZED_HORZ",
                      "_NET_WM_STATE_MAXIMIZED_VERT");
        watch.wait([&] { return wm_state(display_, window_).maximized; }, wm_limit);
    }

    // A window that is already gone has no frame; like MonitorFromWindow
    // with "nearest", that still picks a monitor, and the placement request
    // that follows is ignored.
    std::optional<WorkArea> work_area() override {
        const auto geometry = client_geometry(display_, window_);
        monitor_ = monitor_area_for(display_, geometry ? geometry->client : Rect{});
        return monitor_.area;
    }

    // Sends the placement and checks each answer of the window manager
    // (placement_attempt.h says what answers it and what is asked next),
    // until the window has landed, every way has been ignored, or the
    // requests are used up.
    void place(const SnapRect& target) override {
        WindowWatch watch(display_, window_);
        // Asked before the window leaves its state, while the server has
        // nothing else to do: a client redrawing itself at its new size
        // keeps it busy for milliseconds (GTK 4).
        const SizeHints raw_hints = size_hints(display_, window_);
        std::vector<PlacementRequest> ways = advertised_ways(display_);
        const WmState left = leave_maximized_and_fullscreen(watch);
        const bool left_state = left.maximized || left.fullscreen;
        const auto first = read_window(display_, window_, monitor_.monitor);
        if (!first) return;
        if (first->frames.shadow != Edges{}) announce_shadow_again(display_, window_);
        const SizeHints hints = judge_hints(raw_hints, first->frames.visible(), monitor_.monitor);
        PlacementAttempt attempt(target, hints, monitor_.area, std::move(ways), *first);
        const auto ask = attempt.first_request(left_state);
        if (!ask) return;
        send(*ask);

        const auto answered = [&] {
            return attempt.check(read_window(display_, window_, monitor_.monitor)) !=
                   AttemptState::pending;
        };
        const auto landed = [&] { return answered() && attempt.done(); };
        for (;;) {
            if (watch.wait(answered, wm_limit) &&
                attempt.state() == AttemptState::sized_elsewhere) {
                watch.wait_unless_quiet(landed, settle_quiet, wm_limit);
            }
            if (attempt.done()) break;
            if (attempt.requests() == max_requests) {
                // Moved by every answer, never onto the region: a tiling
                // window manager putting it back into its tile. It keeps
                // the state it was taken out of, as when every way is
                // ignored.
                if (!attempt.ever_landed()) restore(left, watch);
                return;
            }
            if (!ask_again(attempt, left, watch)) return;
        }
        // A window just out of a state may have its decorations or its
        // shadow put back in a later step; placed once more then.
        if (left_state && !watch.wait_settled(landed, settle_quiet, wm_limit) &&
            ask_again(attempt, left, watch)) {
            watch.wait(answered, wm_limit);
        }
    }

  private:
    void send(const PlacementAsk& ask) {
        if (ask.way == PlacementRequest::net_moveresize_window) {
            request_move_resize(display_, window_, ask.plan.ewmh);
        } else {
            request_configure(display_, window_, ask.plan.configure);
        }
    }

    // Sends the attempt's next request; false when there is none left. A
    // window manager that refuses every way keeps the window where it is (a
    // tiling one, out of fullscreen where its tiling puts it) and gets back
    // the state it was taken out of: the snap leaves the window as it was.
    bool ask_again(PlacementAttempt& attempt, const WmState& left, WindowWatch& watch) {
        // A window manager slower than the limit may still have the window
        // in a state that makes it ignore the placement.
        const WmState again = leave_maximized_and_fullscreen(watch);
        if (again.maximized || again.fullscreen) {
            attempt.check(read_window(display_, window_, monitor_.monitor));
        }
        const auto ask = attempt.next_request();
        if (!ask) {
            if (!attempt.ever_landed()) restore(left, watch);
            return false;
        }
        send(*ask);
        return true;
    }

    // One change of state at a time: enlightenment, asked for the next
    // while it is still leaving fullscreen, publishes a state the window is
    // not in.
    void leave_fullscreen(WindowWatch& watch) {
        request_state(display_, window_, false, "_NET_WM_STATE_FULLSCREEN", nullptr);
        watch.wait([&] { return !wm_state(display_, window_).fullscreen; }, wm_limit);
    }

    // Answers the states the window was taken out of.
    WmState leave_maximized_and_fullscreen(WindowWatch& watch) {
        const WmState state = wm_state(display_, window_);
        if (!state.maximized && !state.fullscreen) return state;
        if (state.fullscreen) leave_fullscreen(watch);
        // Also when only fullscreen showed: a window maximized before it went
        // fullscreen is maximized again when it leaves it (openbox drops the
        // maximized flags meanwhile).
        if (state.maximized || wm_state(display_, window_).maximized) {
            request_state(display_, window_, false, "_NET_WM_STATE_MAXIMIZED_HORZ",
                          "_NET_WM_STATE_MAXIMIZED_VERT");
        }
        // A window manager takes its requests in order, so the placement
        // sent right after this applies to the window out of its state; the
        // decorations and the restored geometry may follow in further steps,
        // which the placement is checked against until the window has been
        // quiet, and asked again if one moved it.
        // Only a client that drew no shadow while maximized (GTK) is waited
        // for: it draws the shadow again once it has seen the state go, a
        // frame or two later, and the placement is computed with it.
        if (draws_shadow(display_, window_)) {
            watch.wait(
                [&] {
                    const WmState now = wm_state(display_, window_);
                    const auto r = read_window(display_, window_, monitor_.monitor);
                    return !now.maximized && !now.fullscreen && (!r || r->frames.shadow != Edges{});
                },
                wm_limit);
        }
        return state;
    }

    // Puts back the states the window was taken out of, one at a time as
    // they were left, each waited for: the snap returns with the window as
    // it was, not on its way there.
    void restore(const WmState& state, WindowWatch& watch) {
        if (state.maximized) {
            request_state(display_, window_, true, "_NET_WM_STATE_MAXIMIZED_HORZ",
                          "_NET_WM_STATE_MAXIMIZED_VERT");
            watch.wait([&] { return wm_state(display_, window_).maximized; }, wm_limit);
        }
        if (state.fullscreen) {
            request_state(display_, window_, true, "_NET_WM_STATE_FULLSCREEN", nullptr);
            watch.wait([&] { return wm_state(display_, window_).fullscreen; }, wm_limit);
        }
    }

    GdkDisplay* display_;
    XWindowId window_ = 0;
    MonitorArea monitor_{};
};

// Only an X11 display has the windows this works on: under another GDK
// backend (Wayland) there is no foreground window to read or move.
GdkDisplay* x11_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}

}  // namespace

X11WindowControl::X11WindowControl() : display_(x11_display()) {
    if (display_ != nullptr) active_ = std::make_unique<ActiveWindowModel>(display_);
}

X11WindowControl::~X11WindowControl() = default;

// No error trap here: the model traps its own reads, and a title answered
// from memory makes no request that could fail (GDK keeps an ignored trap
// until a later request has been handled, so one per poll would pile up).
std::optional<WindowTitle> X11WindowControl::foreground_window_title() {
    if (display_ == nullptr) return std::nullopt;
    const ActiveName& active = active_->current();
    if (active.window == 0) return std::nullopt;
    return WindowTitle(active.name);
}

void X11WindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    if (display_ == nullptr) return;
    ErrorTrap trap(display_);
    X11Desktop desktop(display_);
    run_snap_steps(desktop, action, gap);
}

}  // namespace qm::x11
