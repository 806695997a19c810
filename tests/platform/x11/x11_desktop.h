// What the X11 tests and the latency benchmark need from a real desktop,
// read over a connection of their own, so that nothing they check comes from
// the code under test (GDK's connection): windows of a test client, a dock with a
// strut, and the window manager's view of a window (outer rectangle, state,
// activity) as the X server holds it.
//
// Start with XDesktop; wait_until() is how every check waits for the window
// manager, which applies requests asynchronously.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "snap_layout.h"

namespace qm::test {

// Calls `step` (pumping GDK's events, for one) and then `done` until `done`
// holds or `timeout` passes; answers whether it held.
bool wait_until(const std::function<bool()>& done, const std::function<void()>& step,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

struct SizeIncrements {
    int width = 1;
    int height = 1;
};

class XDesktop {
  public:
    XDesktop();  // opens $DISPLAY; throws std::runtime_error without one
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // A plain top-level window of this test client, with the UTF-8 title set
    // as _NET_WM_NAME (and WM_NAME), or no name at all, mapped and left to the
    // window manager; `fixed`: of that size only (minimum and maximum size).
    Window create_window(const std::optional<std::string>& title, int x, int y, int width,
                         int height, bool fixed = false);
    // A dock along the top edge that reserves `height` pixels (a strut).
    Window create_top_dock(int height);
    // A dock along the top of one monitor only (a partial strut spanning
    // just that monitor's width), as a panel on a multi-monitor desktop.
    Window create_monitor_dock(const WorkArea& monitor, int height);
    void destroy_window(Window window);
    // Renames a window as a client does: _NET_WM_NAME and WM_NAME, UTF-8.
    void set_name(Window window, const std::string& name);
    // The window's _NET_WM_NAME as the server holds it; nullopt without one.
    std::optional<std::string> name(Window window);

    // Asks the window manager to activate `window`, as a pager would.
    void request_activation(Window window);
    // Writes _NET_ACTIVE_WINDOW itself, as if the window manager had not yet
    // noticed that `window` is gone.
    void overwrite_active_window(Window window);
    std::optional<Window> active_window();
    // The windows the window manager manages: _NET_CLIENT_LIST, or where it
    // keeps none (pekwm, xmonad), the windows with ICCCM's WM_STATE.
    std::vector<unsigned long> clients();
    // Whether the window manager lists `atom` in _NET_SUPPORTED.
    bool supports(const char* atom);
    // The top-level client window whose _NET_WM_NAME is `title`, if mapped.
    std::optional<Window> find_client(const std::string& title);
    // The first top-level client window of WM_CLASS class `res_class` that
    // is no other window's transient (a dialog), if mapped.
    std::optional<Window> find_client_of_class(const std::string& res_class);
    // The client window of the process `pid` (_NET_WM_PID), if mapped.
    std::optional<Window> find_client_of(long pid);

    // The window's visible frame: XGetGeometry, translated to the root,
    // widened by _NET_FRAME_EXTENTS (the window manager's decorations; where
    // it publishes none, its frame window's outer edges, border included)
    // and narrowed by _GTK_FRAME_EXTENTS (a client-drawn shadow, see-through
    // only where a compositor runs). nullopt for a vanished window.
    std::optional<SnapRect> visible_rect(Window window);
    // The client window's own size, without any frame; 0x0 when gone.
    std::pair<int, int> client_size(Window window);
    std::vector<std::string> net_wm_state(Window window);
    // Both _NET_WM_STATE_MAXIMIZED_HORZ and _VERT.
    bool maximized(Window window);
    bool fullscreen(Window window);
    // Asks the window manager, as a pager, to add or remove states (atom
    // names), or to move and resize the window's frame.
    void request_state(Window window, bool add, const char* first, const char* second = nullptr);
    void request_move(Window window, int x, int y, int width = 0, int height = 0);
    SizeIncrements size_increments(Window window);
    // WM_NORMAL_HINTS' minimum and maximum client size; 0 where none.
    struct SizeLimits {
        int min_width = 0;
        int min_height = 0;
        int max_width = 0;
        int max_height = 0;
    };
    SizeLimits size_limits(Window window);
    WorkArea work_area();  // _NET_WORKAREA of the current desktop
    WorkArea screen_area();
    // The monitors as RandR lists them, primary first.
    std::vector<WorkArea> monitors();

    Display* display() { return display_; }

  private:
    // The window's ancestor just below the root (or itself), border included.
    SnapRect outer_frame(Window window);
    bool compositing();
    std::vector<unsigned long> cardinals(Window window, const char* property, Atom type);
    Time server_time();
    Atom atom(const char* name);

    Display* display_;
    Window root_;
    Window time_window_ = 0;
};

}  // namespace qm::test
