// What the two whole-snap latency benchmarks (x11_snap_latency.cpp,
// compositor_snap_latency.cpp) share: the scene of one window of the
// benchmark's own, read back over X, and the measured snap. Each benchmark
// gets its window in front its own way and sets the work area.
//
// Start at measure_snap().
#pragma once

#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "commands.h"
#include "platform.h"
#include "snap_layout.h"
#include "x11_desktop.h"

namespace qm::bench {

// What the shell's main loop would have done by the next call.
inline void pump_main_context() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

struct SnapScene {
    qm::test::XDesktop desktop;
    std::unique_ptr<WindowControl> control = make_window_control();
    Window window = 0;
    WorkArea area;
    long snaps = 0;
};

// One snap per call, alternating "left-half" and "right-half" so that every
// snap moves the window: from the command reaching the handler to the frame
// standing where the layout puts it. `mover` names who failed when it never
// gets there ("the window manager").
inline void measure_snap(benchmark::State& state, SnapScene& s, std::string_view mover) {
    const std::string action = (s.snaps++ % 2 == 0) ? "left-half" : "right-half";
    const SnapRect target = snap_layout(action, s.area, snap_gap).rect;
    pump_main_context();

    for (auto _ : state) {
        CommandCall call{"snap_window", Json{{"action", action}}, Responder()};
        handle_command(*s.control, call);
        // Polled without pause: each look is a round trip to the X server.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (s.desktop.outer_rect(s.window) != target) {
            if (std::chrono::steady_clock::now() > give_up) {
                state.SkipWithError((std::string(mover) + " did not apply the snap").c_str());
                break;
            }
        }
    }
}

}  // namespace qm::bench
