// See connect_i3ipc.h. The root window's property is read over a short-lived
// X connection of our own: this runs before the X11 backend is chosen (or
// not), and on a Wayland session there is no X display to ask at all.
#include "connect_i3ipc.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "i3_socket.h"

namespace qm::i3ipc {
namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// The root window's property `name` as bytes; nullopt when there is no
// display, no such property, or one longer than any socket path.
std::optional<std::string> root_socket_path(const char* name) {
    if (!environment("DISPLAY")) return std::nullopt;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    std::optional<std::string> path;
    const Atom atom = XInternAtom(display, name, True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // 32-bit units: a path that fits a socket address fits in 32 of them.
    constexpr long longest = 32;
    if (atom != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), atom, 0, longest, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
        data != nullptr && format == 8 && after == 0) {
        path.emplace(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return path;
}

std::unique_ptr<WindowControl> control_at(const std::optional<std::string>& path) {
    if (!path) return nullptr;
    std::optional<AnsweringSocket> answering = open_answering_socket(*path);
    if (!answering) return nullptr;
    return std::make_unique<I3WindowControl>(std::move(answering->socket), answering->dialect);
}

}  // namespace

std::unique_ptr<WindowControl> connect_i3ipc(std::span<const SocketPlace> places) {
    for (const SocketPlace& place : places) {
        const std::optional<std::string> path = place.kind == SocketPlace::environment
                                                    ? environment(place.name)
                                                    : root_socket_path(place.name);
        if (auto control = control_at(path)) return control;
    }
    return nullptr;
}

}  // namespace qm::i3ipc
