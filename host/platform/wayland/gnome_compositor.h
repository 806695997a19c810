// GNOME Shell's compositor, through the extension Quiltmark installs
// (packaging/gnome-shell-extension): it owns gnome_extension_name on the
// session bus and answers the three requests below for the focused window.
// GNOME Shell offers other programs nothing of the kind itself.
#pragma once

#include <optional>

#include "compositor_window_control.h"
#include "session_bus.h"

namespace qm::wayland {

inline constexpr const char* gnome_extension_name = "org.quiltmark.Shell";

class GnomeCompositor final : public Compositor {
  public:
    explicit GnomeCompositor(BusPtr bus);

    std::optional<FocusedWindow> focused_window() override;
    void maximize_focused() override;
    void place_focused(const SnapRect& frame) override;

  private:
    BusPtr bus_;
};

}  // namespace qm::wayland
