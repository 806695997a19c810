// Title read and snap over user32. The snap's steps are run_snap_steps
// (snap_steps.h); User32Desktop answers each with the user32 calls it takes.
//
// Nothing here is retried, corrected or clamped: a maximized window is placed
// as it is, the rectangle is the window's outer rectangle as snap_layout gives
// it, and a monitor query that fails leaves the all-zero work area, which is
// then used like any other. What user32 reports as failure is dropped.
//
// A window of another thread (any other program's, the usual target) is
// maximized and placed asynchronously: ShowWindow and SetWindowPos wait for
// the window's thread to handle their messages, so a program that has stopped
// answering would freeze the panel with it, for as long as it hangs (the page
// calls arrive on the panel's message loop). ShowWindowAsync and
// SWP_ASYNCWINDOWPOS post the request to that thread instead; it takes effect
// when the program answers again. The panel's own window is handled at once.
#include "user32_window_control.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "fatal_error.h"
#include "snap_steps.h"

namespace qm::win32 {

namespace {

// One snap in user32 calls: the window taken first is the one every later
// call names.
class User32Desktop final : public Desktop {
  public:
    explicit User32Desktop(User32& api) : api_(api) {}

    bool take_foreground_window() override {
        window_ = api_.get_foreground_window();
        return window_ != nullptr;
    }

    void maximize() override {
        if (owned_by_another_thread()) {
            api_.show_window_async(window_, sw_maximize);
        } else {
            api_.show_window(window_, sw_maximize);
        }
    }

    std::optional<WorkArea> work_area() override {
        MonitorHandle monitor = api_.monitor_from_window(window_, monitor_default_to_nearest);
        MonitorInfo info{};
        info.cb_size = sizeof(MonitorInfo);
        // The result is not looked at: a failed query leaves the zeros in place.
        api_.get_monitor_info(monitor, &info);
        return info.work;
    }

    void place(const SnapRect& r) override {
        const std::uint32_t flags =
            swp_show_window | (owned_by_another_thread() ? swp_async_window_pos : 0);
        const int placed =
            api_.set_window_pos(window_, hwnd_top, r.x, r.y, r.width, r.height, flags);
        if (placed == 0) {
            // Read so that the failure is consumed here, and nowhere reported:
            // the page cannot tell a snap that moved a window from one that did not.
            static_cast<void>(api_.get_last_error());
        }
    }

  private:
    // Asked right before the request: a window that is gone belongs to no
    // thread, and its request then fails as any other would.
    bool owned_by_another_thread() {
        return api_.get_window_thread(window_) != api_.get_current_thread_id();
    }

    User32& api_;
    WindowHandle window_ = nullptr;
};

}  // namespace

User32WindowControl::User32WindowControl(std::unique_ptr<User32> api) : api_(std::move(api)) {}

std::optional<WindowTitle> User32WindowControl::foreground_window_title() {
    WindowHandle window = api_->get_foreground_window();
    if (window == nullptr) return std::nullopt;

    std::array<char16_t, title_units> buffer{};
    const int count = api_->get_window_text(window, buffer.data(), title_units);
    if (count == 0) return WindowTitle(std::u16string());
    // GetWindowTextW never reports more than it was given room for; a count
    // outside the buffer would be a broken promise of the OS, and reading by
    // it would leave the buffer, so the program stops instead.
    if (count < 0 || count > title_units)
        fatal_internal_error("window title count beyond its buffer");

    // Exactly `count` units: the terminator and the zeros after it are not text.
    return WindowTitle(std::u16string(buffer.data(), static_cast<std::size_t>(count)));
}

void User32WindowControl::snap_foreground_window(SnapAction action, std::int32_t gap) {
    User32Desktop desktop(*api_);
    run_snap_steps(desktop, action, gap);
}

}  // namespace qm::win32
