// The end-to-end programs' shared start-up (e2e_support.h): the product's own
// run_quiltmark() with the probe script appended and `test_probe` answered
// here; every other command goes to the product's handler and the real X11
// window control.
#include "e2e_support.h"

#include <gtk/gtk.h>

#include <memory>

#include "app_config.h"
#include "asset_store.h"
#include "platform.h"
#include "startup.h"

namespace qm::e2e {

qm::testing::XDesktop& observer() {
    static qm::testing::XDesktop desktop;
    return desktop;
}

std::string text(const SnapRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

void close_by_window_manager() {
    if (!test::spawn_sync({"wmctrl", "-i", "-c", std::to_string(test::quiltmark_xid())})) {
        test::check(false, "wmctrl sent the close request");
        if (GtkWindow* window = test::quiltmark_window()) gtk_window_close(window);
    }
}

int run_with_probe(const ProbeRun& run) {
    g_timeout_add_seconds(
        90,
        [](gpointer) -> gboolean {
            test::check(false, "the scenario finished within 90 s");
            if (GtkWindow* window = test::quiltmark_window()) gtk_window_close(window);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    std::unique_ptr<WindowControl> windows;
    const int status = run_quiltmark({
        .link_opener = shell::default_link_opener(),
        .command_handler =
            [&](CommandCall& call) {
                if (call.name == "test_probe") {
                    if (const Json* report = std::get_if<Json>(&call.args)) run.on_report(*report);
                    call.responder.resolve(nullptr);
                    return true;
                }
                if (!windows) windows = make_window_control();
                if (run.on_command) run.on_command(call);
                return handle_command(*windows, call);
            },
        .build_context =
            [&] {
                AppContext context = build_context(packed_assets());
                context.scripts.link_opener += run.probe_script;
                return context;
            },
    });
    windows.reset();
    test::check(status == 0, "closed by the window manager: exit status " + std::to_string(status));
    return status;
}

}  // namespace qm::e2e
