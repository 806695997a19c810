// See gnome_compositor.h. The extension's interface (org.quiltmark.Shell at
// /org/quiltmark/Shell):
//   FocusedWindow() -> (b found, s title, i left, i top, i right, i bottom)
//   PlaceFocusedWindow(i x, i y, i width, i height)   unmaximizes first
//   MaximizeFocusedWindow()
#include "gnome_compositor.h"

#include <utility>

namespace qm::wayland {
namespace {

constexpr const char* object_path = "/org/quiltmark/Shell";
constexpr const char* interface = "org.quiltmark.Shell";

}  // namespace

GnomeCompositor::GnomeCompositor(BusPtr bus) : bus_(std::move(bus)) {}

std::optional<FocusedWindow> GnomeCompositor::focused_window() {
    const VariantPtr reply = call(bus_.get(), gnome_extension_name, object_path, interface,
                                  "FocusedWindow", nullptr, "(bsiiii)");
    if (!reply) return std::nullopt;
    gboolean found = FALSE;
    const gchar* title = nullptr;
    WorkArea area;
    g_variant_get(reply.get(), "(b&siiii)", &found, &title, &area.left, &area.top, &area.right,
                  &area.bottom);
    if (!found) return std::nullopt;
    return FocusedWindow{title, area};
}

void GnomeCompositor::maximize_focused() {
    call(bus_.get(), gnome_extension_name, object_path, interface, "MaximizeFocusedWindow", nullptr,
         "()");
}

void GnomeCompositor::place_focused(const SnapRect& frame) {
    call(bus_.get(), gnome_extension_name, object_path, interface, "PlaceFocusedWindow",
         g_variant_new("(iiii)", frame.x, frame.y, frame.width, frame.height), "()");
}

}  // namespace qm::wayland
