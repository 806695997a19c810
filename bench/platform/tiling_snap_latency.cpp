// Whole-snap latency on the tiling desktops, i3 and sway, through their IPC:
// from the page's command reaching the command handler to the window standing
// where the layout puts it. Run it under scripts/with-desktop --wm i3 or
// tests/platform/i3ipc/with-sway (scripts/bench does; QM_COMPOSITOR=sway says which).
//
// The window is an X11 one of the benchmark's own (through XWayland on sway),
// read back cheaply over X. Neither desktop announces the border and title
// bar it draws around it (_NET_FRAME_EXTENTS), so the scene learns them once
// from the desktop's own tree (i3-msg, swaymsg) and the window's expected
// place is the region less them. Each repetition is one snap, alternating
// "left-half" and "right-half", 300 ms apart (sway drops a resize that
// follows the last too closely; see tests/platform/i3ipc); with
// --benchmark_repetitions=100 the median line is the median over 100 snaps.
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "snap_latency.h"

namespace {

using qm::bench::pump_main_context;
using Json = nlohmann::json;

constexpr const char* title = "Tiling latency";

bool on_sway() {
    const char* which = std::getenv("QM_COMPOSITOR");
    return which != nullptr && std::string(which) == "sway";
}

Json tree() {
    gchar* out = nullptr;
    const gchar* i3[] = {"i3-msg", "-t", "get_tree", nullptr};
    const gchar* sway[] = {"swaymsg", "-r", "-t", "get_tree", nullptr};
    g_spawn_sync(nullptr, const_cast<gchar**>(on_sway() ? sway : i3), nullptr, G_SPAWN_SEARCH_PATH,
                 nullptr, nullptr, &out, nullptr, nullptr, nullptr);
    Json parsed = Json::parse(out != nullptr ? out : "", nullptr, false);
    g_free(out);
    return parsed;
}

qm::SnapRect rect_of(const Json& node, const char* key) {
    const Json& r = node.at(key);
    return {r.at("x").get<std::int32_t>(), r.at("y").get<std::int32_t>(),
            r.at("width").get<std::int32_t>(), r.at("height").get<std::int32_t>()};
}

// The node holding X window `window`, and its workspace.
struct Found {
    Json node;
    Json workspace;
};

std::optional<Found> find(const Json& root, Window window) {
    std::vector<std::pair<const Json*, const Json*>> pending{{&root, nullptr}};
    while (!pending.empty()) {
        auto [node, workspace] = pending.back();
        pending.pop_back();
        if (node->value("type", "") == "workspace") workspace = node;
        const auto id = node->find("window");
        if (id != node->end() && id->is_number() && id->get<std::uint64_t>() == window &&
            workspace != nullptr) {
            return Found{*node, *workspace};
        }
        for (const char* key : {"nodes", "floating_nodes"}) {
            if (!node->contains(key)) continue;
            for (const Json& child : node->at(key)) pending.emplace_back(&child, workspace);
        }
    }
    return std::nullopt;
}

struct Scene : qm::bench::SnapScene {
    Scene() {
        pause = std::chrono::milliseconds(300);
        window = desktop.create_window(title, 200, 150, 400, 300);
        const bool focused = qm::test::wait_until(
            [&] { return qm::active_window_text(control->foreground_window_title()) == title; },
            [&] {
                desktop.request_activation(window);
                pump_main_context();
            },
            std::chrono::seconds(30));
        if (!focused) throw std::runtime_error("the desktop did not focus the window");
        // One snap floats the window; then the tree says where it is.
        qm::CommandCall call{"snap_window", qm::Json{{"action", "left-half"}}, qm::Responder()};
        qm::handle_command(*control, call);
        qm::test::wait_until([] { return false; }, pump_main_context,
                             std::chrono::milliseconds(500));
        const std::optional<Found> found = find(tree(), window);
        if (!found) throw std::runtime_error("the window is not in the desktop's tree");
        const qm::SnapRect workspace = rect_of(found->workspace, "rect");
        area = {workspace.x, workspace.y, workspace.x + workspace.width,
                workspace.y + workspace.height};
        // i3's rect holds the title bar, sway's starts below it.
        const qm::SnapRect rect = rect_of(found->node, "rect");
        const qm::SnapRect inside = rect_of(found->node, "window_rect");
        const std::int32_t bar = on_sway() ? rect_of(found->node, "deco_rect").height : 0;
        unannounced = {inside.x, bar + inside.y, rect.width - inside.x - inside.width,
                       rect.height - inside.y - inside.height};
        snaps = 1;  // the window is at the left half: the first snap measured goes right
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void snap_until_applied(benchmark::State& state) {
    qm::bench::measure_snap(state, scene(), "the tiling desktop");
}
BENCHMARK(snap_until_applied)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!gdk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "tiling_snap_latency: no X display\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
