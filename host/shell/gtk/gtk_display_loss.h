// What the Linux program does when its X server goes away under it: the X
// server ended or crashed, or, on a Wayland desktop, the compositor ended and
// took XWayland with it. There is nothing left to draw on, so the program
// ends at once with one line on standard error and the fatal-error status.
// GDK's own handler ends the process with status 1 and says why only in a
// debug message, which a user never sees.
//
// Start at exit_when_display_lost().
#pragma once

namespace qm::shell::gtk {

// The line written on standard error, before the display's name.
inline constexpr const char* display_lost_text = "quiltmark: lost the connection to the display";

// Replaces GDK's handler for a broken X connection with ours; call once,
// after GTK has opened the display (it installs its own handler then).
void exit_when_display_lost();

}  // namespace qm::shell::gtk
