// See gtk_session_bus.h. g_bus_get() creates the shared connection at once,
// so that GTK and WebKitGTK, asking for it later, are handed the same one.
// Its reply and the connection's end both come through the main loop, the
// reply first. The reference taken here is never given back: while it is
// held, the shared connection stays the one whose exit-on-close is off.
#include "gtk_session_bus.h"

#include <gio/gio.h>

namespace qm::shell {
namespace {

GDBusConnection* held_session_bus = nullptr;

void on_session_bus(GObject*, GAsyncResult* result, gpointer) {
    // No bus (none running, no address): nothing to end, nothing to do.
    held_session_bus = g_bus_get_finish(result, nullptr);
    if (held_session_bus != nullptr) g_dbus_connection_set_exit_on_close(held_session_bus, FALSE);
}

}  // namespace

void keep_running_when_session_bus_ends() {
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, nullptr);
}

}  // namespace qm::shell
