// The keys and mouse buttons the Linux shell adds to a web view, as browsers
// and WebView2 have them: back and forward through the view's history
// (Alt+Left/Right, mouse buttons 8 and 9), and zoom (Ctrl+plus/minus/0)
// when the window's configuration enables it.
//
// Start at connect_history_navigation(); history_inputs in the .cpp is the
// table of inputs.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qm::shell::gtk {

// The keys are taken on `window`, so they work wherever the keyboard focus
// is; the mouse buttons on `view`, before the page sees them.
void connect_history_navigation(GtkWidget* window, WebKitWebView* view);

// Ctrl+plus, Ctrl+minus and Ctrl+0 on `view`.
void connect_zoom_keys(WebKitWebView* view);

}  // namespace qm::shell::gtk
