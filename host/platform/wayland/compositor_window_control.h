// Window control on a Wayland desktop, where only the compositor knows and
// moves windows: one window control for every compositor, over the few
// requests each compositor backend answers (Compositor). The backends are
// kwin_compositor.h (Plasma) and gnome_compositor.h (GNOME Shell with our
// extension); start with CompositorWindowControl's two calls in the .cpp.
//
// No OS header here, so the steps are tested without a compositor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "snap_layout.h"
#include "window_control.h"

namespace qm::wayland {

// The compositor's focused window, as one read gives it.
struct FocusedWindow {
    std::string title;  // as the window set it: any length, any bytes
    WorkArea area;      // work area of the window's monitor
};

// What a backend asks its compositor. Each request is about the window
// focused at the time it is made (no handle is kept across requests). A
// compositor that does not answer in time, or a window that vanishes, ends
// the request quietly: focused_window() then answers nullopt.
class Compositor {
  public:
    virtual ~Compositor() = default;
    virtual std::optional<FocusedWindow> focused_window() = 0;
    virtual void maximize_focused() = 0;
    // Puts the frame (decorations included) at `frame`; a maximized window
    // is unmaximized first, as the compositor would not move it otherwise.
    virtual void place_focused(const SnapRect& frame) = 0;
};

class CompositorWindowControl final : public WindowControl {
  public:
    explicit CompositorWindowControl(std::unique_ptr<Compositor> compositor);

    std::optional<WindowTitle> foreground_window_title() override;
    void snap_foreground_window(SnapAction action, std::int32_t gap) override;

  private:
    std::unique_ptr<Compositor> compositor_;
};

}  // namespace qm::wayland
