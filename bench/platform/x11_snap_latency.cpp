// Whole-snap latency on X11: from the page's command reaching the command
// handler to the window manager having put the frame where it belongs, read
// back over an X connection of the benchmark's own. Needs a desktop: run it
// under scripts/with-desktop (scripts/bench does, under every stacking window
// manager of the tested table).
//
// Each repetition is one snap, alternating "left-half" and "right-half" so
// that every snap moves the window; with --benchmark_repetitions=200 the
// median line is the median over 200 snaps.
//
// Also snaps out of Maximize, on each kind of client: a plain window of our
// own, and GTK 3 and GTK 4 (gtk3-demo, gtk4-demo), which draw their own
// decorations and, on a compositing window manager, a shadow that they draw
// again after leaving Maximize; and the title read that answers the page's
// poll (the same active window each time, as between two polls: answered
// from what the X server last reported).
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "snap_latency.h"

extern char** environ;

namespace {

using qm::bench::pump_main_context;

struct ClientKind {
    const char* name;
    const char* program;       // null: a window of our own
    const char* window_class;  // its main window's WM_CLASS class
};
constexpr std::array<ClientKind, 3> client_kinds{{
    {"plain", nullptr, nullptr},
    {"gtk3", "gtk3-demo", "Gtk3-demo"},
    {"gtk4", "gtk4-demo", "gtk4-demo"},
}};

struct Scene : qm::bench::SnapScene {
    explicit Scene(const ClientKind& kind) {
        if (kind.program == nullptr) {
            window = desktop.create_window("Latency", 200, 150, 400, 300);
        } else {
            window = start(kind);
        }
        activate();
        area = desktop.work_area();
    }

    // In front, as the window the user works in; the scenes of the other
    // kinds have windows too.
    void activate() {
        if (desktop.active_window() == window) return;
        const bool active = qm::test::wait_until([&] { return desktop.active_window() == window; },
                                                 [&] {
                                                     desktop.request_activation(window);
                                                     pump_main_context();
                                                 });
        if (!active) throw std::runtime_error("the window manager did not activate the window");
        qm::test::wait_until([] { return false; }, pump_main_context,
                             std::chrono::milliseconds(100));
    }
    ~Scene() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Window start(const ClientKind& kind) {
        char* argv[] = {const_cast<char*>(kind.program), nullptr};
        if (posix_spawnp(&pid, kind.program, nullptr, nullptr, argv, environ) != 0) {
            throw std::runtime_error(std::string("cannot start ") + kind.program);
        }
        std::optional<Window> found;
        qm::test::wait_until(
            [&] { return (found = desktop.find_client_of_class(kind.window_class)).has_value(); },
            pump_main_context, std::chrono::seconds(30));
        if (!found) throw std::runtime_error(std::string(kind.program) + " mapped no window");
        return *found;
    }

    pid_t pid = 0;
};

Scene& scene(const ClientKind& kind) {
    static std::map<std::string, std::unique_ptr<Scene>> scenes;
    auto& s = scenes[kind.name];
    if (!s) s = std::make_unique<Scene>(kind);
    return *s;
}

void snap_until_applied(benchmark::State& state) {
    Scene& s = scene(client_kinds[0]);
    s.activate();
    qm::bench::measure_snap(state, s, "the window manager");
}
BENCHMARK(snap_until_applied)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Out of Maximize: the window is maximized by the window manager first, not
// measured, and then snapped to a half, measured until its frame is there.
// The snap takes the window out of Maximize before it places it.
void snap_out_of_maximize(benchmark::State& state, const ClientKind& kind) {
    Scene& s = scene(kind);
    s.activate();
    s.desktop.request_state(s.window, true, "_NET_WM_STATE_MAXIMIZED_HORZ",
                            "_NET_WM_STATE_MAXIMIZED_VERT");
    if (!qm::test::wait_until([&] { return s.desktop.maximized(s.window); }, pump_main_context)) {
        state.SkipWithError("the window manager did not maximize the window");
        for (auto _ : state) {
        }
        return;
    }
    // As long after the Maximize as a user's next click would come, at the
    // soonest: the client has redrawn itself maximized.
    qm::test::wait_until([] { return false; }, pump_main_context, std::chrono::milliseconds(100));
    qm::bench::measure_snap(state, s, "the window manager");
}
BENCHMARK_CAPTURE(snap_out_of_maximize, plain, client_kinds[0])
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(snap_out_of_maximize, gtk3, client_kinds[1])
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(snap_out_of_maximize, gtk4, client_kinds[2])
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void title_read(benchmark::State& state) {
    Scene& s = scene(client_kinds[0]);
    pump_main_context();
    for (auto _ : state) benchmark::DoNotOptimize(s.control->foreground_window_title());
}
BENCHMARK(title_read)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The GTK programs draw with software only, quietly.
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GSK_RENDERER", "cairo", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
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
