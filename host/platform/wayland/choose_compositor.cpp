// See choose_compositor.h. KWin is tried first: a Plasma session never has
// our GNOME extension's name, and the check is one bus round trip each.
#include "choose_compositor.h"

#include <cstdlib>
#include <cstring>

#include "gnome_compositor.h"
#include "kwin_compositor.h"
#include "session_bus.h"

namespace qm::wayland {

bool is_wayland_session() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (display != nullptr && *display != '\0') ||
           (type != nullptr && std::strcmp(type, "wayland") == 0);
}

std::unique_ptr<Compositor> connect_compositor() {
    BusPtr bus = session_bus();
    if (!bus) return nullptr;
    if (name_owner(bus.get(), "org.kde.KWin")) return KwinCompositor::connect();
    if (name_owner(bus.get(), gnome_extension_name)) {
        return std::make_unique<GnomeCompositor>(std::move(bus));
    }
    return nullptr;
}

}  // namespace qm::wayland
