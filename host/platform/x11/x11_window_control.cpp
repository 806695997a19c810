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
//    manager's decorations included, a client's invisible shadow
//    (_GTK_FRAME_EXTENTS) left out, so that two windows side by side show
//    the gap as visible pixels, as on the Wayland desktops. (Windows keeps
//    the outer rectangle.)
//  - The work area is the monitor's own, computed as the window manager
//    computes it for its Maximize (work_area.h), in device pixels from
//    RandR; GDK's answers apply the whole screen's work area to the primary
//    monitor only and are rounded by GDK_SCALE.
//  - Window managers ignore move/resize requests for maximized and
//    fullscreen windows, so such a window leaves those states first: the
//    placement goes right behind that request (a window manager takes them
//    in order) and is then checked, event-driven and bounded (WindowWatch),
//    until the window has been quiet. A maximize waits until the window
//    manager has applied it, so that a snap right after it finds the window
//    maximized and takes it out again.
//  - Every request goes to the window manager, which may place the window
//    its own way: some apply the client's static gravity to the frame, some
//    put the decorations back only after unmaximizing. The placement is read
//    back once the window manager has moved the window, and corrected once
//    when it landed elsewhere. Sizes the client's hints forbid (a fixed or
//    maximum size, size increments) are the window manager's to round; the
//    window keeps its allowed size at the region's top-left.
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
#include "nearest_monitor.h"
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

// The work area of the monitor the window is on. A window that is gone
// still gets a monitor (the nearest to the origin), as MonitorFromWindow
// with "nearest" does.
WorkArea work_area_for(GdkDisplay* display, const Rect& window) {
    const std::vector<Rect> screens = monitors(display);
    const auto index = nearest_monitor(screens, window).value_or(0);
    return monitor_work_area(screens[index], work_area_sources(display));
}

// One dimension of the client size as the window manager will allow it:
// within the minimum and maximum, and a whole number of increments above
// the base size.
std::int32_t allowed(std::int32_t wanted, std::int32_t min, std::int32_t max, std::int32_t base,
                     std::int32_t increment) {
    std::int64_t size = std::max<std::int64_t>(wanted, min);
    if (max > 0) size = std::min<std::int64_t>(size, max);
    if (increment > 1 && size > base) size = base + (size - base) / increment * increment;
    return static_cast<std::int32_t>(std::max<std::int64_t>(size, std::max(min, 1)));
}

// The visible frame the window will have for `target`: the size its hints
// allow (within its minimum and maximum size: some window managers, fluxbox
// and icewm, give a pager any size it asks for), its corner on the target's,
// moved back into the work area where a window larger than its region would
// leave it. Rounding to size increments is the window manager's.
Rect expected_rect(const Rect& target, const FrameExtents& e, const SizeHints& hints,
                   const WorkArea& area) {
    const std::int32_t horizontal = wrapping_add(e.left, e.right);
    const std::int32_t vertical = wrapping_add(e.top, e.bottom);
    const std::int32_t width = wrapping_add(
        allowed(wrapping_sub(target.width, horizontal), hints.min_width, hints.max_width, 0, 1),
        horizontal);
    const std::int32_t height = wrapping_add(
        allowed(wrapping_sub(target.height, vertical), hints.min_height, hints.max_height, 0, 1),
        vertical);
    const auto into = [](std::int32_t at, std::int32_t size, std::int32_t low, std::int32_t high) {
        const std::int64_t end = std::int64_t{at} + size;
        if (end <= high) return at;
        return static_cast<std::int32_t>(std::max<std::int64_t>(low, std::int64_t{high} - size));
    };
    return {into(target.x, width, area.left, area.right),
            into(target.y, height, area.top, area.bottom), width, height};
}

// Whether the window's visible frame is where the placement wanted it: the
// corner exactly, the size that or up to one size increment less, as the
// window manager rounds it.
bool has_landed(const Rect& now, const Rect& expected, const SizeHints& hints) {
    const auto near = [](std::int32_t got, std::int32_t want, std::int32_t increment) {
        return got <= want && std::int64_t{got} > std::int64_t{want} - increment;
    };
    return now.x == expected.x && now.y == expected.y &&
           near(now.width, expected.width, hints.width_inc) &&
           near(now.height, expected.height, hints.height_inc);
}

// Where the window is now, or nullopt when it is gone.
std::optional<Rect> visible_now(GdkDisplay* display, XWindowId window) {
    return visible_rect(display, window, window_frames(display, window).visible());
}

// One snap on the active window.
class X11Desktop final : public Desktop {
  public:
    explicit X11Desktop(GdkDisplay* display) : display_(display) {}

    bool take_foreground_window() override {
        window_ = active_window(display_);
        return window_ != 0;
    }

    // A fullscreen window leaves fullscreen for it. The snap returns once the
    // window manager has the window maximized, so that the next snap finds
    // it so.
    void maximize() override {
        WindowWatch watch(display_, window_);
        if (wm_state(display_, window_).fullscreen) {
            request_state(display_, window_, false, "_NET_WM_STATE_FULLSCREEN", nullptr);
        }
        request_state(display_, window_, true, "_NET_WM_STATE_MAXIMIZED_HORZ",
                      "_NET_WM_STATE_MAXIMIZED_VERT");
        watch.wait([&] { return wm_state(display_, window_).maximized; }, wm_limit);
    }

    // A window that is already gone has no frame; like MonitorFromWindow
    // with "nearest", that still picks a monitor, and the placement request
    // that follows is ignored.
    std::optional<WorkArea> work_area() override {
        area_ = work_area_for(display_, visible_now(display_, window_).value_or(Rect{}));
        return area_;
    }

    void place(const SnapRect& target) override {
        WindowWatch watch(display_, window_);
        const bool left_state = leave_maximized_and_fullscreen(watch);
        const SizeHints hints = size_hints(display_, window_);
        Frames asked_with = window_frames(display_, window_);
        Rect expected = expected_rect(target, asked_with.visible(), hints, area_);
        request_move_resize(display_, window_, move_resize_for(expected, asked_with));

        // Landed, or worth asking again: the frames the request was computed
        // with have changed since (decorations put back, a shadow drawn
        // again once the client has seen its new size).
        Frames frames = asked_with;
        bool landed = false;
        const auto answered = [&] {
            frames = window_frames(display_, window_);
            const auto now = visible_rect(display_, window_, frames.visible());
            landed = !now || (frames == asked_with && has_landed(*now, expected, hints));
            return landed || frames != asked_with;
        };
        const auto ask_again = [&] {
            // A window manager slower than the limit may still have the
            // window in a state that makes it ignore the placement.
            if (leave_maximized_and_fullscreen(watch)) frames = window_frames(display_, window_);
            asked_with = frames;
            expected = expected_rect(target, asked_with.visible(), hints, area_);
            request_move_resize(display_, window_, move_resize_for(expected, asked_with));
        };
        // At most twice more: the window manager may also simply have been
        // busy with the window.
        for (int again = 0; again < 2 && !(watch.wait(answered, wm_limit) && landed); ++again) {
            ask_again();
        }
        // A window just out of a state may have its decorations or its
        // shadow put back in a later step; placed once more then.
        const auto still_landed = [&] { return answered() && landed; };
        if (left_state && landed && !watch.wait_settled(still_landed, settle_quiet, wm_limit)) {
            ask_again();
            watch.wait(answered, wm_limit);
        }
    }

  private:
    // Answers whether the window was maximized or fullscreen.
    bool leave_maximized_and_fullscreen(WindowWatch& watch) {
        const WmState state = wm_state(display_, window_);
        if (!state.maximized && !state.fullscreen) return false;
        if (state.fullscreen) {
            request_state(display_, window_, false, "_NET_WM_STATE_FULLSCREEN", nullptr);
        }
        // Also when only fullscreen shows: a window maximized before it went
        // fullscreen is maximized again when it leaves it (openbox drops the
        // maximized flags meanwhile).
        request_state(display_, window_, false, "_NET_WM_STATE_MAXIMIZED_HORZ",
                      "_NET_WM_STATE_MAXIMIZED_VERT");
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
                    return !now.maximized && !now.fullscreen &&
                           window_frames(display_, window_).shadow != FrameExtents{};
                },
                wm_limit);
        }
        return true;
    }

    GdkDisplay* display_;
    XWindowId window_ = 0;
    WorkArea area_{};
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
