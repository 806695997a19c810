// Round trip of one page call through the real GTK shell and WebKitGTK:
// page -> native -> page, 1000 sequential get_active_window calls answered by
// the product's own window control (the title read over X11 included), as
// the page's poll is answered. floor --roundtrip shows the same page in a
// bare WebKitGTK program and prints the same figures, for the ratio. With
// --fixed-title a fixed title answers instead, without X11: the bridge and
// shell alone.
// Calls are sequential, so the time from one call's arrival to the next one's
// is one whole round trip: the reply back into the page, the promise settled,
// the next invoke posted to the native side. This program takes those 999
// intervals from a steady clock (the page's performance.now() is coarsened to
// whole milliseconds by WebKit) and prints median, 90th percentile and mean;
// the page's own total over the 1000 calls is printed as a cross-check.
//
// Needs a display: scripts/bench runs it under scripts/with-desktop.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"
#include "commands.h"
#include "platform.h"
#include "startup.h"

namespace qm {
const AssetTable& invoke_bench_asset_table();
}

namespace {

struct FixedTitle final : qm::WindowControl {
    std::string foreground_window_title() override { return "Benchmark window"; }
    void snap_foreground_window(std::string_view, std::int32_t) override {}
};

// Made on the first call, once GDK is up (as the product does).
std::unique_ptr<qm::WindowControl> windows;
bool fixed_title = false;
bool reported = false;
bool timing = false;
std::vector<std::chrono::steady_clock::time_point> arrivals;

void report(const qm::Json& args) {
    std::vector<double> times;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        times.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times[static_cast<std::size_t>(q * static_cast<double>(times.size() - 1))];
    };
    const double mean =
        std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    std::printf(
        "%sinvoke round trip over %zu sequential calls: median %.3f ms, p90 %.3f ms, mean %.3f ms, "
        "min %.3f ms, max %.3f ms (the page's total for 1000 calls: %.0f ms)\n",
        fixed_title ? "fixed title: " : "", times.size(), at(0.5), at(0.9), mean, times.front(),
        times.back(), args.value("total_ms", 0.0));
    reported = true;
    GList* list = gtk_window_list_toplevels();
    for (GList* item = list; item != nullptr; item = item->next) {
        gtk_window_close(reinterpret_cast<GtkWindow*>(item->data));
    }
    g_list_free(list);
}

}  // namespace

int main(int argc, char** argv) {
    fixed_title = argc > 1 && std::string_view(argv[1]) == "--fixed-title";
    const int status = qm::run_quiltmark({
        .link_opener = {},
        .command_handler =
            [](qm::CommandCall& call) {
                if (call.name == "get_active_window" && timing) {
                    arrivals.push_back(std::chrono::steady_clock::now());
                }
                if (call.name == "bench_start") {
                    timing = true;
                    call.responder.resolve(nullptr);
                    return true;
                }
                if (call.name == "bench_report") {
                    call.responder.resolve(nullptr);
                    report(std::get<qm::Json>(call.args));
                    return true;
                }
                if (!windows) {
                    windows =
                        fixed_title ? std::make_unique<FixedTitle>() : qm::make_window_control();
                }
                return qm::handle_command(*windows, call);
            },
        .build_context =
            [] { return qm::build_context(qm::AssetStore(qm::invoke_bench_asset_table())); },
    });
    return status != 0 ? status : (reported ? 0 : 1);
}
