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
// It also prints the time each title read held the main loop (the window
// control's own share of a poll: median and longest), and under
// tests/platform/wayland/with-kwin or with-gnome-shell measures the compositor
// backends the same way (scripts/bench runs it there too).
//
// Under valgrind (scripts/bench counts the message handler's instructions
// with callgrind) nothing is timed, so that the handler runs only what the
// product runs; the counts start at the first timed call and are dumped at
// the report ("1000 calls"), and the program prints that it counted.
//
// Needs a display: scripts/bench runs it under scripts/with-desktop.
#include <gtk/gtk.h>
#include <valgrind/callgrind.h>
#include <valgrind/valgrind.h>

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
#include "fake_window_control.h"
#include "platform.h"
#include "roundtrip_times.h"
#include "startup.h"

namespace qm {
const AssetTable& invoke_bench_asset_table();
}

namespace {

// Answers every title read with one fixed title, recording nothing.
std::unique_ptr<qm::WindowControl> fixed_title_control() {
    auto fake = std::make_unique<qm::test::FakeWindowControl>("Benchmark window");
    fake->record = false;
    return fake;
}

// Made on the first call, once GDK is up (as the product does).
std::unique_ptr<qm::WindowControl> windows;
bool fixed_title = false;
bool reported = false;
bool timing = false;
bool counting = false;  // set in main()
std::vector<std::chrono::steady_clock::time_point> arrivals;
std::vector<double> poll_ms;  // each timed title read's time on the main loop

void close_windows() {
    GList* list = gtk_window_list_toplevels();
    for (GList* item = list; item != nullptr; item = item->next) {
        gtk_window_close(reinterpret_cast<GtkWindow*>(item->data));
    }
    g_list_free(list);
}

void report(const qm::Json& args) {
    if (counting) {
        std::printf("%sinvoke round trip counted under valgrind\n",
                    fixed_title ? "fixed title: " : "");
        reported = true;
        close_windows();
        return;
    }
    const auto t = roundtrip_times(arrivals);
    if (!t) return;
    std::printf(
        "%sinvoke round trip over %zu sequential calls: median %.3f ms, p90 %.3f ms, mean %.3f ms, "
        "min %.3f ms, max %.3f ms (the page's total for 1000 calls: %.0f ms)\n",
        fixed_title ? "fixed title: " : "", t->calls, t->median_ms, t->p90_ms, t->mean_ms,
        t->min_ms, t->max_ms, args.value("total_ms", 0.0));
    if (!poll_ms.empty()) {
        std::sort(poll_ms.begin(), poll_ms.end());
        std::printf("%smain-loop time per poll over %zu calls: median %.4f ms, max %.4f ms\n",
                    fixed_title ? "fixed title: " : "", poll_ms.size(), poll_ms[poll_ms.size() / 2],
                    poll_ms.back());
    }
    reported = true;
    close_windows();
}

}  // namespace

int main(int argc, char** argv) {
    fixed_title = argc > 1 && std::string_view(argv[1]) == "--fixed-title";
    counting = RUNNING_ON_VALGRIND != 0;
    const int status = qm::run_quiltmark({
        .link_opener = {},
        .command_handler =
            [](qm::CommandCall& call) {
                if (counting) {
                    // The title poll first: the harness adds one comparison.
                    if (windows && call.name == "get_active_window")
                        return qm::handle_command(*windows, call);
                    // What the 1000 timed calls cost, and nothing before them.
                    if (call.name == "bench_start") {
                        CALLGRIND_ZERO_STATS;
                        call.responder.resolve(nullptr);
                        return true;
                    }
                    if (call.name == "bench_report") {
                        CALLGRIND_DUMP_STATS_AT("1000 calls");
                        call.responder.resolve(nullptr);
                        report(std::get<qm::Json>(call.args));
                        return true;
                    }
                    if (!windows)
                        windows = fixed_title ? fixed_title_control() : qm::make_window_control();
                    return qm::handle_command(*windows, call);
                }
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
                if (!windows)
                    windows = fixed_title ? fixed_title_control() : qm::make_window_control();
                if (!(timing && call.name == "get_active_window")) {
                    return qm::handle_command(*windows, call);
                }
                const auto start = std::chrono::steady_clock::now();
                const bool handled = qm::handle_command(*windows, call);
                poll_ms.push_back(std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
                return handled;
            },
        .build_context =
            [] { return qm::build_context(qm::AssetStore(qm::invoke_bench_asset_table())); },
    });
    return status != 0 ? status : (reported ? 0 : 1);
}
