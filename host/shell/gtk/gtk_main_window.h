// The top-level GTK window of one window definition: its size (logical
// pixels, which GTK scales by the monitor's factor), size limits, position,
// decorations, stacking and state, its title; and the program's icon, the
// default for every window.
//
// Start at apply_window_keys().
#pragma once

#include <gtk/gtk.h>

#include "app_config.h"

namespace qm::shell::gtk {

// Applies the definition's keys to a window not yet shown.
void apply_window_keys(GtkWindow* window, const WindowConfig& config);

// Sets `icon` as every window's icon; an icon whose pixels do not match its
// size is left out.
void set_default_icon(const WindowIcon& icon);

}  // namespace qm::shell::gtk
