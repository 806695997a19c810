// What the Linux program does when its session bus ends (killed, crashed, the
// session's bus restarted): it goes on. GTK, WebKitGTK and GIO's modules
// (gvfs) talk to the session bus on GDBus's one shared connection, which by
// default ends the process with SIGTERM when the bus goes away: Quiltmark
// would die of it on every desktop, although on X11 it needs no bus at all
// and on Wayland the compositor's end (which takes the bus with it) is
// reported by the display loss instead (gtk_display_loss.h), status 101.
//
// Start at keep_running_when_session_bus_ends().
#pragma once

namespace qm::shell {

// Turns the shared session connection's exit-on-close off as soon as it is
// connected, and holds it so that every later user of it gets the same
// connection. Asks without waiting: a bus that does not answer holds up
// nothing here. Call once, before GTK starts.
void keep_running_when_session_bus_ends();

}  // namespace qm::shell
