// See gtk_display_loss.h. Xlib calls the handler from whichever call found
// the connection broken (usually GDK's event source), and it must not return:
// Xlib would end the process itself. Nothing may unwind from here, and static
// destructors must not run while WebKit's threads still use what they own, so
// the process ends with _Exit, as a fatal internal error does.
#include "gtk_display_loss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

#include "startup.h"

namespace qm::shell::gtk {
namespace {

int on_display_lost(Display* display) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "%s %s (the X server or the Wayland compositor has ended)\n",
                 display_lost_text, name != nullptr ? name : "");
    std::fflush(stderr);
    std::_Exit(exit_status_fatal);
}

}  // namespace

void exit_when_display_lost() {
    XSetIOErrorHandler(on_display_lost);
}

}  // namespace qm::shell::gtk
