// The one seam between the command handler and the desktop: read the
// foreground window's title, snap the foreground window. Each platform
// (host/platform/win32, x11, wayland) implements it, the snap by running
// snap_steps.h over its OS calls; tests use a fake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// What the title read answers when there is no foreground window, or it has
// no title: the caller cannot tell the two apart.
inline constexpr std::string_view no_active_window = "No active window";

class WindowControl {
  public:
    virtual ~WindowControl() = default;

    // The foreground window's title as UTF-8, or no_active_window. Never fails.
    virtual std::string foreground_window_title() = 0;

    // Snaps the foreground window (see snap_layout). Never fails: a missing
    // window or a refused placement is absorbed.
    virtual void snap_foreground_window(std::string_view action, std::int32_t gap) = 0;
};

}  // namespace qm
