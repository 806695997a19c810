// See probe_run.h. `test_probe` is answered here and never reaches the
// product's handler; every other command goes to it and to the real window
// control, made on first use, from within the loop.
#include "probe_run.h"

#include <gtk/gtk.h>

#include "app_config.h"
#include "asset_store.h"
#include "gtk_test_support.h"
#include "platform.h"
#include "startup.h"

namespace qm::test {
namespace {

gboolean on_timeout(gpointer raw) {
    const auto& hung = *static_cast<const ProbeRun*>(raw);
    const std::string where = hung.progress ? " (" + hung.progress() + ")" : "";
    check(false, "the run finished within " + std::to_string(hung.timeout_s) + " s" + where);
    close_quiltmark_window();
    return G_SOURCE_REMOVE;
}

// Held by the caller, who destroys it (whether it fired or not) before `run`
// is gone.
GSource* fail_after(const ProbeRun& run) {
    GSource* source = g_timeout_source_new_seconds(run.timeout_s);
    g_source_set_callback(source, &on_timeout, const_cast<ProbeRun*>(&run), nullptr);
    g_source_attach(source, nullptr);
    return source;
}

}  // namespace

int run_with_probe(const ProbeRun& run) {
    GSource* watchdog = fail_after(run);
    const CommandHandlerFn product = make_window_command_handler();
    const int status = run_quiltmark({
        .link_opener = shell::default_link_opener(),
        .command_handler =
            [&](CommandCall& call) {
                if (call.name == "test_probe") {
                    if (const Json* report = std::get_if<Json>(&call.args)) run.on_report(*report);
                    call.responder.resolve(nullptr);
                    return true;
                }
                if (run.on_command) run.on_command(call);
                return product(call);
            },
        .build_context =
            [&] {
                AppContext context = build_context(packed_assets());
                context.scripts.link_opener += run.probe_script;
                return context;
            },
    });
    g_source_destroy(watchdog);
    g_source_unref(watchdog);
    return status;
}

}  // namespace qm::test
