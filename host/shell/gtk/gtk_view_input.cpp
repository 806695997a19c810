// See gtk_view_input.h.
#include "gtk_view_input.h"

#include "gtk_gobject.h"

namespace qm::shell::gtk {
namespace {

// WebKitGTK binds no zoom keys of its own, so with zoom_hotkeys_enabled
// false (the configuration's value) nothing is connected and Ctrl+plus,
// Ctrl+minus and Ctrl+0 reach the page like any other key. When enabled, the
// shell provides them, as browsers do.
gboolean on_zoom_key(GtkWidget* widget, GdkEventKey* event, gpointer) {
    if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    auto* view = as<WebKitWebView>(widget);
    const double level = webkit_web_view_get_zoom_level(view);
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add:
            webkit_web_view_set_zoom_level(view, level * 1.1);
            return TRUE;
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract:
            webkit_web_view_set_zoom_level(view, level / 1.1);
            return TRUE;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
            webkit_web_view_set_zoom_level(view, 1.0);
            return TRUE;
        default:
            return FALSE;
    }
}

// Without back and forward a plain link followed in place (the About link)
// would leave the panel for good.
struct HistoryInput {
    guint keyval;  // with Alt and no other modifier; 0 for a mouse button
    guint button;  // 0 for a key
    bool forward;
};
constexpr HistoryInput history_inputs[] = {
    {GDK_KEY_Left, 0, false},
    {GDK_KEY_KP_Left, 0, false},
    {GDK_KEY_Right, 0, true},
    {GDK_KEY_KP_Right, 0, true},
    {0, 8, false},
    {0, 9, true},
};

bool go_through_history(WebKitWebView* view, bool forward) {
    if (forward && webkit_web_view_can_go_forward(view)) {
        webkit_web_view_go_forward(view);
        return true;
    }
    if (!forward && webkit_web_view_can_go_back(view)) {
        webkit_web_view_go_back(view);
        return true;
    }
    return false;
}

gboolean on_history_key(GtkWidget*, GdkEventKey* event, gpointer view) {
    const guint modifiers =
        event->state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
    if (modifiers != static_cast<guint>(GDK_MOD1_MASK)) return FALSE;
    for (const HistoryInput& input : history_inputs) {
        if (input.keyval != 0 && input.keyval == event->keyval)
            return go_through_history(as<WebKitWebView>(view), input.forward);
    }
    return FALSE;
}

gboolean on_history_button(GtkWidget* widget, GdkEventButton* event, gpointer) {
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    for (const HistoryInput& input : history_inputs) {
        if (input.button != 0 && input.button == event->button)
            return go_through_history(as<WebKitWebView>(widget), input.forward);
    }
    return FALSE;
}

}  // namespace

void connect_history_navigation(GtkWidget* window, WebKitWebView* view) {
    g_signal_connect(window, "key-press-event", as_callback(&on_history_key), view);
    g_signal_connect(view, "button-press-event", as_callback(&on_history_button), nullptr);
}

void connect_zoom_keys(WebKitWebView* view) {
    g_signal_connect(view, "key-press-event", as_callback(&on_zoom_key), nullptr);
}

}  // namespace qm::shell::gtk
