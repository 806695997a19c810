// See gtk_main_window.h.
#include "gtk_main_window.h"

#include <cstddef>

namespace qm::shell::gtk {
namespace {

// Turns a window definition and an icon's raw pixels into GTK calls, keeping no state of its own.
// The window stays the caller's, while the icon becomes GTK's process-wide default. Pixels are
// checked before GTK sees them: a 32 by 32 icon must hold 32 * 32 * 4 = 4096 bytes, or null comes
// back and the default icon is left as it was.
GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
    const auto width = static_cast<int>(icon.width);
    const auto height = static_cast<int>(icon.height);
    // An empty icon would pass the byte count test, as 0 * 0 * 4 = 0, so zero sizes are refused
    // first.
    if (width <= 0 || height <= 0 ||
        icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
        return nullptr;
    }
    // g_bytes_new copies the pixels and the pixbuf takes its own reference to the copy, so neither
    // depends on `icon` afterwards.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace

void apply_window_keys(GtkWindow* window, const WindowConfig& config) {
    gtk_window_set_title(window, config.title.c_str());
    // Logical pixels: GTK multiplies them by the monitor's scale factor.
    gtk_window_set_default_size(window, static_cast<gint>(config.width),
                                static_cast<gint>(config.height));
    if (config.min_width || config.min_height || config.max_width || config.max_height) {
        GdkGeometry hints{};
        int mask = 0;
        if (config.min_width || config.min_height) {
            hints.min_width = static_cast<gint>(config.min_width.value_or(0));
            hints.min_height = static_cast<gint>(config.min_height.value_or(0));
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (config.max_width || config.max_height) {
            // GTK takes both sides under one mask bit, so a missing one needs a value: a maximum
            // width of 800 alone becomes 800 by 32767.
            hints.max_width = static_cast<gint>(config.max_width.value_or(G_MAXSHORT));
            hints.max_height = static_cast<gint>(config.max_height.value_or(G_MAXSHORT));
            mask |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
    if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    // A lone x or y is ignored.
    if (config.x && config.y) {
        gtk_window_move(window, static_cast<gint>(*config.x), static_cast<gint>(*config.y));
    }
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_accept_focus(window, config.focusable);
    gtk_window_set_focus_on_map(window, config.focus && config.focusable);
    gtk_window_set_keep_above(window, config.always_on_top);
    gtk_window_set_keep_below(window, config.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, config.skip_taskbar);
    if (config.visible_on_all_workspaces) gtk_window_stick(window);
    if (config.maximized) gtk_window_maximize(window);
    if (config.fullscreen) gtk_window_fullscreen(window);
}

void set_default_icon(const WindowIcon& icon) {
    if (GdkPixbuf* pixbuf = icon_pixbuf(icon)) {
        gtk_window_set_default_icon(pixbuf);
        // GTK holds its own reference by now; this drops ours.
        g_object_unref(pixbuf);
    }
}

}  // namespace qm::shell::gtk
