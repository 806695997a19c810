// Title read and snap over user32, in the order the calls are made.
//
// Nothing here is retried, corrected or clamped: a maximized window is placed
// as it is, the rectangle is the window's outer rectangle as snap_layout gives
// it, and a monitor query that fails leaves the all-zero work area, which is
// then used like any other. What user32 reports as failure is dropped.
#include "user32_window_control.h"

#include <array>
#include <cstddef>
#include <utility>

#include "fatal_error.h"
#include "snap_layout.h"
#include "utf16.h"

namespace qm::win32 {

User32WindowControl::User32WindowControl(std::unique_ptr<User32> api) : api_(std::move(api)) {}

std::string User32WindowControl::foreground_window_title() {
    WindowHandle window = api_->get_foreground_window();
    if (window == nullptr) return std::string(no_active_window);

    std::array<char16_t, title_units> buffer{};
    const int count = api_->get_window_text(window, buffer.data(), title_units);
    if (count == 0) return std::string(no_active_window);
    // GetWindowTextW never reports more than it was given room for; a count
    // outside the buffer would be a broken promise of the OS, and reading by
    // it would leave the buffer, so the program stops instead.
    if (count < 0 || count > title_units)
        fatal_internal_error("window title count beyond its buffer");

    // Exactly `count` units: the terminator and the zeros after it are not text.
    return utf16_to_utf8_lossy(std::u16string_view(buffer.data(), static_cast<std::size_t>(count)));
}

void User32WindowControl::snap_foreground_window(std::string_view action, std::int32_t gap) {
    WindowHandle window = api_->get_foreground_window();
    if (window == nullptr) return;

    if (action == "maximize") {
        api_->show_window(window, sw_maximize);
        return;
    }

    MonitorHandle monitor = api_->monitor_from_window(window, monitor_default_to_nearest);
    MonitorInfo info{};
    info.cb_size = sizeof(MonitorInfo);
    // The result is not looked at: a failed query leaves the zeros in place.
    api_->get_monitor_info(monitor, &info);

    const WorkArea area{info.work.left, info.work.top, info.work.right, info.work.bottom};
    const SnapTarget target = snap_layout(action, area, gap);
    if (target.kind != SnapKind::Place) return;

    const SnapRect& r = target.rect;
    if (api_->set_window_pos(window, hwnd_top, r.x, r.y, r.width, r.height, swp_show_window) == 0) {
        // Read so that the failure is consumed here, and nowhere reported:
        // the page cannot tell a snap that moved a window from one that did not.
        static_cast<void>(api_->get_last_error());
    }
}

}  // namespace qm::win32
