// What one title read costs the page's poll, early and late in a long run:
// 200 reads right after start, then 100 000 more, then 200 again, each read
// followed by a turn of the main loop as between two polls, the active
// window and its title the same throughout (answered from memory). A read
// that leaves something behind each time (an error trap GDK keeps until a
// later request, a growing list) costs more in the second window than in the
// first; a read that does not costs the same.
//
// Prints the mean and median time per read of each window. Run under
// callgrind with --collect-atstart=no, it also collects the instructions of
// the reads alone, one dump per window ("reads 1-200", "reads 100001-100200"),
// which bench/tools/summarize.py divides by the reads.
//
// Needs a desktop: scripts/with-desktop, tests/platform/wayland/with-kwin or
// with-gnome-shell (scripts/bench runs all three); the backend is the one
// make_window_control() picks there.
//
//   title_read_cost [--reads N]   (N the reads between the two windows)
#include <gdk/gdk.h>
#include <gio/gio.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "snap_latency.h"

namespace {

using qm::bench::pump_main_context;
using Clock = std::chrono::steady_clock;

constexpr const char* title = "Title read cost";
constexpr int window_reads = 200;

// Mutter focuses nothing without user input: the test-only inspector
// extension that with-gnome-shell loads gives the focus instead.
void focus_on_gnome() {
    const char* which = std::getenv("QM_COMPOSITOR");
    if (which == nullptr || std::string_view(which) != "gnome") return;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.quiltmark.TestInspector", "/org/quiltmark/TestInspector",
        "org.quiltmark.TestInspector", "Activate", g_variant_new("(s)", title), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(bus);
}

struct Scene {
    qm::test::XDesktop desktop;
    std::unique_ptr<qm::WindowControl> control = qm::make_window_control();
    bool wrong_title = false;

    void read() {
        const auto answer = control->foreground_window_title();
        if (!answer || std::get_if<std::string>(&*answer) == nullptr ||
            std::get<std::string>(*answer) != title)
            wrong_title = true;
    }
};

// `count` reads with a main-loop turn after each; only the reads are timed
// (and collected by callgrind). Answers each read's time in microseconds.
std::vector<double> measured_reads(Scene& scene, int count, const char* dump) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CALLGRIND_TOGGLE_COLLECT;
        const auto start = Clock::now();
        scene.read();
        const auto end = Clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        pump_main_context();
    }
    CALLGRIND_DUMP_STATS_AT(dump);
    return times;
}

void print_window(const char* name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times) sum += t;
    std::printf("title read cost, %s: median %.3f us, mean %.3f us per read over %zu reads\n", name,
                times[times.size() / 2], sum / static_cast<double>(times.size()), times.size());
}

}  // namespace

int main(int argc, char** argv) {
    long between = 100'000;
    if (argc == 3 && std::string_view(argv[1]) == "--reads") between = std::atol(argv[2]);
    if ((argc != 1 && argc != 3) || between < 0) {
        std::fprintf(stderr, "usage: title_read_cost [--reads N]\n");
        return 2;
    }
    if (!gdk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "title_read_cost: no X display; run it under a test desktop\n");
        return 1;
    }
    Scene scene;
    const Window window = scene.desktop.create_window(title, 200, 150, 400, 300);
    const bool focused = qm::test::wait_until(
        [&] { return qm::active_window_text(scene.control->foreground_window_title()) == title; },
        [&] {
            scene.desktop.request_activation(window);
            focus_on_gnome();
            pump_main_context();
        },
        std::chrono::seconds(30));
    if (!focused) {
        std::fprintf(stderr, "title_read_cost: the desktop did not activate the window\n");
        return 1;
    }
    // Whatever the activation left queued is handled before the first window.
    qm::test::wait_until([] { return false; }, pump_main_context, std::chrono::milliseconds(200));

    const std::string late = "reads " + std::to_string(between + window_reads + 1) + "-" +
                             std::to_string(between + 2 * window_reads);
    const auto first = measured_reads(scene, window_reads, "reads 1-200");
    for (long i = 0; i < between; ++i) {
        scene.read();
        pump_main_context();
    }
    const auto last = measured_reads(scene, window_reads, late.c_str());
    print_window("reads 1-200", first);
    print_window(late.c_str(), last);
    if (scene.wrong_title) {
        std::fprintf(stderr, "title_read_cost: a read did not answer the window's title\n");
        return 1;
    }
    return 0;
}
