// See session_bus.h. GIO's synchronous calls run on its own worker thread,
// so they need no main loop of ours and cannot dispatch our other events.
#include "session_bus.h"

namespace qm::wayland {

BusPtr session_bus() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    return BusPtr(bus);
}

VariantPtr call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                const char* method, GVariant* args, const char* reply) {
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(
        bus, name, path, interface, method, args, G_VARIANT_TYPE(reply),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, bus_timeout_ms, nullptr, &error);
    if (result == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    return VariantPtr(result);
}

std::optional<std::string> name_owner(GDBusConnection* bus, const char* name) {
    const VariantPtr reply =
        call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "GetNameOwner", g_variant_new("(s)", name), "(s)");
    if (!reply) return std::nullopt;
    const gchar* owner = nullptr;
    g_variant_get(reply.get(), "(&s)", &owner);
    return std::string(owner);
}

}  // namespace qm::wayland
