// The session bus as the compositor backends use it: blocking calls that
// give up after bus_timeout_ms, and errors folded into "no answer". Every
// caller treats no answer like a vanished window: it does nothing.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>

namespace qm::wayland {

// Long enough for a compositor busy drawing, short enough that a hung one
// does not freeze the panel for long.
inline constexpr int bus_timeout_ms = 1000;

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using BusPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

// The user's session bus (GIO's shared connection), or null without one.
BusPtr session_bus();

// The method's reply if it has the type `reply` ("()" for none), else null.
// `args` (floating or null) is consumed.
VariantPtr call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                const char* method, GVariant* args, const char* reply);

// The unique name that owns the well-known `name` now, if any.
std::optional<std::string> name_owner(GDBusConnection* bus, const char* name);

}  // namespace qm::wayland
