// The desktop behind the command handler: make_window_control() gives the
// window control of the OS this program is built for: user32 on Windows
// (win32/system_user32.cpp); on Linux the backend the desktop calls for,
// chosen in one place, backend_choice.cpp (the i3 IPC protocol on i3 and
// sway, the compositor's interface on a Plasma or GNOME Wayland session,
// followed as the session changes, else Xlib + GDK on X11). The program
// makes it on the first page command (make_window_command_handler), once the
// shell runs.
//
// Start reading at backend_choice.cpp, or at the backend of your desktop:
// win32/user32_window_control.h (the product's own), x11/x11_window_control.h,
// wayland/session_window_control.h or i3ipc/i3_window_control.h.
#pragma once

#include <memory>

#include "command_call.h"
#include "window_control.h"

namespace qm {

// On X11 GDK must already be initialised (gtk_init or gdk_init) on the calling
// thread, and the returned object used on that thread only.
std::unique_ptr<WindowControl> make_window_control();

// The program's command handler over this OS's window control, which is made
// on the first command: the toolkit (GDK on X11) is initialised only when the
// shell runs, and every command runs on the event-loop thread.
CommandHandlerFn make_window_command_handler();

}  // namespace qm
