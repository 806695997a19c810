// The snap steps on a compositor, as on X11: "maximize" is the compositor's
// own; every other action reads the focused window's monitor work area,
// computes the frame with snap_layout and asks for it.
//
// Differences from X11, fenced here:
//  - The focused window and its work area come in one read; the placement is
//    a second request about the window focused then. Between the two the
//    user may switch windows; the X11 backend has the same gap between its
//    reads and its request.
//  - A frame with no area (a work area too small for the action) is not sent:
//    compositors reject or clamp such sizes in their own ways, so it is
//    dropped here, like a refused SetWindowPos.
//  - Unrecognised actions touch nothing, not even the read.
#include "compositor_window_control.h"

#include <utility>

#include "window_title.h"

namespace qm::wayland {

CompositorWindowControl::CompositorWindowControl(std::unique_ptr<Compositor> compositor)
    : compositor_(std::move(compositor)) {}

std::string CompositorWindowControl::foreground_window_title() {
    const std::optional<FocusedWindow> window = compositor_->focused_window();
    if (!window) return std::string(no_active_window);
    std::string title = x11::cap_window_title(window->title);
    if (title.empty()) return std::string(no_active_window);
    return title;
}

void CompositorWindowControl::snap_foreground_window(std::string_view action, std::int32_t gap) {
    const SnapKind kind = snap_layout(action, WorkArea{}, gap).kind;
    if (kind == SnapKind::Unrecognized) return;
    if (kind == SnapKind::Maximize) {
        compositor_->maximize_focused();
        return;
    }
    const std::optional<FocusedWindow> window = compositor_->focused_window();
    if (!window) return;
    const SnapTarget target = snap_layout(action, window->area, gap);
    if (target.kind != SnapKind::Place) return;
    if (target.rect.width <= 0 || target.rect.height <= 0) return;
    compositor_->place_focused(target.rect);
}

}  // namespace qm::wayland
