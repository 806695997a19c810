// Whole-snap latency on X11: from the page's command reaching the command
// handler to the window manager having put the frame where it belongs, read
// back over an X connection of the benchmark's own. Needs a desktop: run it
// under scripts/with-desktop (scripts/bench does).
//
// Each repetition is one snap, alternating "left-half" and "right-half" so
// that every snap moves the window; with --benchmark_repetitions=200 the
// median line is the median over 200 snaps.
//
// Also the title read that answers the page's poll (the same active window
// each time, as between two polls): X server round trips included.
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "commands.h"
#include "platform.h"
#include "snap_layout.h"
#include "x11_desktop.h"

namespace {

using qm::testing::XDesktop;

void pump_gdk() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

struct Scene {
    XDesktop desktop;
    std::unique_ptr<qm::WindowControl> control = qm::make_window_control();
    Window window = 0;
    qm::WorkArea area;
    long snaps = 0;

    Scene() {
        window = desktop.create_window("Latency", 200, 150, 400, 300);
        const bool active =
            qm::testing::wait_until([&] { return desktop.active_window() == window; },
                                    [&] {
                                        desktop.request_activation(window);
                                        pump_gdk();
                                    });
        if (!active) throw std::runtime_error("the window manager did not activate the window");
        qm::testing::wait_until([] { return false; }, pump_gdk, std::chrono::milliseconds(100));
        area = desktop.work_area();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void snap_until_applied(benchmark::State& state) {
    Scene& s = scene();
    const std::string action = (s.snaps++ % 2 == 0) ? "left-half" : "right-half";
    const qm::SnapRect target = qm::snap_layout(action, s.area, qm::snap_gap).rect;
    pump_gdk();  // what the shell's main loop has done before the next call arrives

    for (auto _ : state) {
        qm::CommandCall call{"snap_window", qm::Json{{"action", action}}, qm::Responder()};
        qm::handle_command(*s.control, call);
        // Polled without pause: each look is a round trip to the X server.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (s.desktop.outer_rect(s.window) != target) {
            if (std::chrono::steady_clock::now() > give_up) {
                state.SkipWithError("the window manager did not apply the snap");
                break;
            }
        }
    }
}
BENCHMARK(snap_until_applied)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void title_read(benchmark::State& state) {
    Scene& s = scene();
    pump_gdk();
    for (auto _ : state) benchmark::DoNotOptimize(s.control->foreground_window_title());
}
BENCHMARK(title_read)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!gdk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "x11_snap_latency: no X display; run it under with-desktop\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
