// What the programs that drive Quiltmark's GTK window from inside share
// (tests/shell/gtk/page_shell_test.cpp, tests/shell/gtk/engine_restart_test.cpp,
// tests/shell/gtk/shell_test_app.cpp, tests/e2e/): PASS/FAIL lines, steps run
// later from the GTK loop, child programs (xdotool, import, wmctrl) and
// Quiltmark's own window, found again whenever needed, and where it stands
// after a snap.
#pragma once

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "snap_layout.h"

namespace qm::test {

inline int failures = 0;

inline void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

// Runs `step` from the loop `ms` later, so that the page has drawn what it
// reported before the next input arrives.
inline void later(unsigned ms, std::function<void()> step) {
    auto* held = new std::function<void()>(std::move(step));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer raw) -> gboolean {
            (*static_cast<std::function<void()>*>(raw))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer raw) { delete static_cast<std::function<void()>*>(raw); });
}

// Runs a program found on the PATH to its end; true when it exited with 0.
inline bool spawn_sync(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    gint status = 0;
    GError* error = nullptr;
    const bool ran = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, nullptr, nullptr, &status, &error);
    if (error != nullptr) g_error_free(error);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

// The toplevel that holds the web view (GTK may keep other toplevels, such as
// an input method's, around).
inline GtkWindow* quiltmark_window() {
    GtkWindow* found = nullptr;
    GList* list = gtk_window_list_toplevels();
    for (GList* item = list; item != nullptr; item = item->next) {
        auto* window = reinterpret_cast<GtkWindow*>(item->data);
        GtkWidget* child = gtk_bin_get_child(reinterpret_cast<GtkBin*>(window));
        if (gtk_widget_get_visible(reinterpret_cast<GtkWidget*>(window)) && child != nullptr &&
            WEBKIT_IS_WEB_VIEW(child))
            found = window;
    }
    g_list_free(list);
    return found;
}

// Closes the window as the program itself would; the loop then ends.
inline void close_quiltmark_window() {
    if (GtkWindow* window = quiltmark_window()) gtk_window_close(window);
}

inline Window quiltmark_xid() {
    GtkWindow* window = quiltmark_window();
    if (window == nullptr) return None;
    return gdk_x11_window_get_xid(gtk_widget_get_window(reinterpret_cast<GtkWidget*>(window)));
}

// Clicks at a page position (CSS pixels inside the web view, which fills the
// client area) as the mouse would: xdotool moves relative to the window.
inline void click(const nlohmann::json& centre, double scale) {
    const auto at = [&](const char* axis) {
        return std::to_string(static_cast<long>(centre.value(axis, 0.0) * scale));
    };
    check(spawn_sync({"xdotool", "mousemove", "--window", std::to_string(quiltmark_xid()), at("x"),
                      at("y"), "click", "1"}),
          "xdotool click at " + at("x") + "," + at("y"));
}

// The window's current look, saved as DIR/NAME.
inline void screenshot(const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name;
    check(spawn_sync({"import", "-silent", "-window", std::to_string(quiltmark_xid()), path}),
          "screenshot " + path);
}

// Where the window stands now, frame included, against the region `action`
// of its monitor's work area as the snap layout computes it.
inline void check_snapped(const char* action) {
    GtkWindow* window = quiltmark_window();
    GdkWindow* gdk =
        window != nullptr ? gtk_widget_get_window(reinterpret_cast<GtkWidget*>(window)) : nullptr;
    if (gdk == nullptr) {
        check(false, "the Quiltmark window is there to be snapped");
        return;
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk),
                             &area);
    const WorkArea work{area.x, area.y, area.x + area.width, area.y + area.height};
    const auto target = snap_layout(action, work, snap_gap);
    const SnapRect* rect = target.kind == SnapKind::Place ? &target.rect : nullptr;
    char text[160];
    std::snprintf(text, sizeof text, "window frame %d,%d %dx%d, %s %d,%d %dx%d", frame.x, frame.y,
                  frame.width, frame.height, action, rect ? rect->x : -1, rect ? rect->y : -1,
                  rect ? rect->width : -1, rect ? rect->height : -1);
    check(rect != nullptr && frame.x == rect->x && frame.y == rect->y &&
              frame.width == rect->width && frame.height == rect->height,
          std::string("the Quiltmark window itself was snapped: ") + text);
}

}  // namespace qm::test
