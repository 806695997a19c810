// Title read and snap on X11. The snap's steps are run_snap_steps
// (snap_steps.h), as on Windows; X11Desktop answers them: the active window,
// the window manager's maximize, the work area of the window's monitor, and
// the window's frame put there by the window manager.
//
// X11 differences, fenced here:
//  - The "foreground window" is the window manager's active window
//    (_NET_ACTIVE_WINDOW), read from the X server on every call (x_window.h
//    says why not through libwnck's cache).
//  - The window is already the active one (it was taken as such), so there
//    is no activation step; the window manager keeps its active window raised.
//  - The title is the window's own name property (_NET_WM_NAME or WM_NAME),
//    not a name the window manager shows for it ("Unnamed Window").
//  - Every request goes to the window manager, which may still be applying an
//    earlier one; nothing waits for it, as SetWindowPos's caller does not wait
//    for a repaint. Tests read the result back once the manager has acted.
//  - Window managers ignore move/resize requests for maximized windows, so a
//    maximized window is unmaximized first, and the placement waits up to
//    unmaximize_limit_ms for that (Windows needs no such step).
//  - The window can disappear between any two requests. Xlib's default error
//    handler would end the process on the BadWindow that follows; every call
//    runs under GDK's error trap instead, and the error is dropped like a
//    failed SetWindowPos.
#include "x11_window_control.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <optional>
#include <utility>
#include <vector>

#include "nearest_monitor.h"
#include "snap_steps.h"
#include "x_window.h"

namespace qm::x11 {
namespace {

// Errors caused by requests made while this is alive are ignored, also those
// that the server reports after it is gone (GDK matches them by serial).
class ErrorTrap {
  public:
    explicit ErrorTrap(GdkDisplay* display) : display_(display) {
        gdk_x11_display_error_trap_push(display_);
    }
    ~ErrorTrap() { gdk_x11_display_error_trap_pop_ignored(display_); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

  private:
    GdkDisplay* display_;
};

// GDK gives monitor rectangles in its own units: device pixels divided by the
// monitor's scale factor (GDK_SCALE). Windows and requests are in device
// pixels, so the rectangles are scaled back.
Box device_pixels(const GdkRectangle& r, int scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

// The work area of the monitor the window is on. With no monitor at all the
// area stays all zero, as a failed monitor query leaves it on Windows.
WorkArea work_area_for(GdkDisplay* display, Box window) {
    std::vector<Box> boxes;
    std::vector<GdkMonitor*> monitors;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor == nullptr) continue;
        GdkRectangle r;
        gdk_monitor_get_geometry(monitor, &r);
        boxes.push_back(device_pixels(r, gdk_monitor_get_scale_factor(monitor)));
        monitors.push_back(monitor);
    }
    const auto index = nearest_monitor(boxes, window);
    if (!index) return {};

    GdkRectangle r;
    gdk_monitor_get_workarea(monitors[*index], &r);
    const Box work = device_pixels(r, gdk_monitor_get_scale_factor(monitors[*index]));
    return {work.x, work.y, work.x + work.width, work.y + work.height};
}

// The window manager will not move a maximized window, so it is unmaximized
// first, and the placement waits (briefly) until that has happened: the
// frame it is computed with is the unmaximized one: a window just
// unmaximized may have regained its borders, so its extents are read again.
constexpr int unmaximize_limit_ms = 100;

// One snap on the active window. Its frame extents are read once, with the
// work area, and reused for the placement.
class X11Desktop final : public Desktop {
  public:
    explicit X11Desktop(GdkDisplay* display) : display_(display) {}

    bool take_foreground_window() override {
        window_ = active_window(display_);
        return window_ != 0;
    }

    void maximize() override { request_maximized(display_, window_, true); }

    // A window that is already gone has no frame; like MonitorFromWindow
    // with "nearest", that still picks a monitor, and the placement request
    // that follows is ignored.
    std::optional<WorkArea> work_area() override {
        extents_ = frame_extents(display_, window_);
        return work_area_for(display_, frame_rect(display_, window_, extents_).value_or(Box{}));
    }

    void place(const SnapRect& rect) override {
        if (is_maximized(display_, window_)) {
            request_maximized(display_, window_, false);
            wait_until_unmaximized(display_, window_, extents_, unmaximize_limit_ms);
            extents_ = frame_extents(display_, window_);
        }
        request_frame_rect(display_, window_, rect, extents_);
    }

  private:
    GdkDisplay* display_;
    XWindowId window_ = 0;
    FrameExtents extents_{};
};

// Enough for any title of 255 UTF-16 units (4 bytes for 2 units at most) and
// the character after them, which tells the core that the title goes on.
constexpr long title_bytes = 1024;

// Only an X11 display has the windows this works on: under another GDK
// backend (Wayland) there is no foreground window to read or move.
GdkDisplay* x11_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display != nullptr && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}

}  // namespace

X11WindowControl::X11WindowControl() : display_(x11_display()) {}

std::optional<WindowTitle> X11WindowControl::foreground_window_title() {
    if (display_ == nullptr) return std::nullopt;
    ErrorTrap trap(display_);
    ActiveName active = active_name(display_, last_active_, title_bytes);
    last_active_ = active.window;
    if (active.window == 0) return std::nullopt;
    return WindowTitle(std::move(active.name));
}

void X11WindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    if (display_ == nullptr) return;
    ErrorTrap trap(display_);
    X11Desktop desktop(display_);
    run_snap_steps(desktop, action, gap);
}

}  // namespace qm::x11
