// Whole-snap latency on a Wayland compositor: from the page's command
// reaching the command handler to the compositor having put the frame where
// it belongs. Run it inside tests/platform/wayland/with-kwin or with-gnome-shell
// (scripts/bench does); the backend is the one make_window_control() picks.
//
// The window is an XWayland one of the benchmark's own, so that the frame can
// be read back cheaply and independently over X (client geometry plus
// _NET_FRAME_EXTENTS, which both compositors publish), without a compositor
// round trip in the measured loop. Each repetition is one snap, alternating
// "left-half" and "right-half"; with --benchmark_repetitions=100 the median
// line is the median over 100 snaps.
#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "snap_latency.h"

namespace {

using qm::bench::pump_main_context;

constexpr const char* title = "Compositor latency";

// Mutter focuses nothing without user input: the test-only inspector
// extension that with-gnome-shell loads gives the focus instead.
void focus_on_gnome() {
    const char* which = std::getenv("QM_COMPOSITOR");
    if (which == nullptr || std::string(which) != "gnome") return;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.quiltmark.TestInspector", "/org/quiltmark/TestInspector",
        "org.quiltmark.TestInspector", "Activate", g_variant_new("(s)", title), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(bus);
}

struct Scene : qm::bench::SnapScene {
    Scene() {
        window = desktop.create_window(title, 200, 150, 400, 300);
        const bool focused = qm::test::wait_until(
            [&] { return qm::active_window_text(control->foreground_window_title()) == title; },
            [&] {
                desktop.request_activation(window);
                focus_on_gnome();
                pump_main_context();
            },
            std::chrono::seconds(30));
        if (!focused) throw std::runtime_error("the compositor did not focus the window");
        area = work_area();
    }

    // The compositor's work area, as the backend would use it: where
    // "maximize" puts the frame.
    qm::WorkArea work_area() {
        qm::CommandCall call{"snap_window", qm::Json{{"action", "maximize"}}, qm::Responder()};
        qm::handle_command(*control, call);
        qm::test::wait_until([&] { return desktop.maximized(window); }, pump_main_context);
        qm::test::wait_until([] { return false; }, pump_main_context,
                             std::chrono::milliseconds(300));
        const qm::SnapRect r = desktop.visible_rect(window).value_or(qm::SnapRect{});
        return {r.x, r.y, r.x + r.width, r.y + r.height};
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void snap_until_applied(benchmark::State& state) {
    qm::bench::measure_snap(state, scene(), "the compositor");
}
BENCHMARK(snap_until_applied)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
