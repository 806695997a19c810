// The native half of one page call: a get_active_window message routed to
// the command handler (fake window control) and its reply written, as the
// shells do for every call. Compare with invoke_roundtrip, the whole trip.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge.h"
#include "commands.h"
#include "fake_window_control.h"

namespace {

void route_get_active_window(benchmark::State& state) {
    qm::test::FakeWindowControl windows("Benchmark window");
    windows.record = false;
    qm::BridgeEndpoints endpoints;
    endpoints.app_origin = "quiltmark://localhost";
    endpoints.handler = qm::make_command_handler(windows);
    const std::string message = R"(17 {"cmd":"get_active_window","args":{}})";
    std::string reply;
    const std::function<void(std::string)> answer = [&](std::string text) {
        reply = std::move(text);
    };
    for (auto _ : state) {
        qm::route_bridge_message(endpoints, "quiltmark://localhost/index.html", message, answer);
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(route_get_active_window);

}  // namespace
