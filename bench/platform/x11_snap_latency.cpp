// Whole-snap latency on X11: from the page's command reaching the command
// handler to the window manager having put the frame where it belongs, read
// back over an X connection of the benchmark's own. Needs a desktop: run it
// under scripts/with-desktop (scripts/bench does).
//
// Each repetition is one snap, alternating "left-half" and "right-half" so
// that every snap moves the window; with --benchmark_repetitions=200 the
// median line is the median over 200 snaps.
//
// Also snaps out of Maximize, and the title read that answers the page's
// poll (the same active window each time, as between two polls: answered from
// what the X server last reported).
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "snap_latency.h"

namespace {

using qm::bench::pump_main_context;

struct Scene : qm::bench::SnapScene {
    Scene() {
        window = desktop.create_window("Latency", 200, 150, 400, 300);
        const bool active = qm::test::wait_until([&] { return desktop.active_window() == window; },
                                                 [&] {
                                                     desktop.request_activation(window);
                                                     pump_main_context();
                                                 });
        if (!active) throw std::runtime_error("the window manager did not activate the window");
        qm::test::wait_until([] { return false; }, pump_main_context,
                             std::chrono::milliseconds(100));
        area = desktop.work_area();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void snap_until_applied(benchmark::State& state) {
    qm::bench::measure_snap(state, scene(), "the window manager");
}
BENCHMARK(snap_until_applied)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Out of Maximize: the window is maximized by the window manager first, not
// measured, and then snapped to a half, measured until its frame is there.
// The window manager takes the window out of Maximize before it places it,
// and the snap waits for that; scripts/bench runs this under every window
// manager of the tested table.
void snap_out_of_maximize(benchmark::State& state) {
    Scene& s = scene();
    s.desktop.request_state(s.window, true, "_NET_WM_STATE_MAXIMIZED_HORZ",
                            "_NET_WM_STATE_MAXIMIZED_VERT");
    if (!qm::test::wait_until([&] { return s.desktop.maximized(s.window); }, pump_main_context)) {
        state.SkipWithError("the window manager did not maximize the window");
        for (auto _ : state) {
        }
        return;
    }
    qm::test::wait_until([] { return false; }, pump_main_context, std::chrono::milliseconds(30));
    qm::bench::measure_snap(state, s, "the window manager");
}
BENCHMARK(snap_out_of_maximize)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void title_read(benchmark::State& state) {
    Scene& s = scene();
    pump_main_context();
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
